/*
 * Spells out the wordings of the board editors, each in Chinese, Vietnamese and English. A
 * function passes its three literals to the local helper t, which decodes them and lets tr3 make
 * the Tr3Text that is returned. Nothing is cached or shared: each call builds its strings afresh,
 * so the functions can be called in any order.
 */
#include "boards/BoardTexts.h"

#include "core/app/Localization.h"

namespace {
// The order is Chinese, Vietnamese, English. All three are plain char pointers, so two swapped
// literals compile without a word and show up only as text in the wrong language. The bytes are
// decoded as UTF-8, so this source has to stay saved and compiled as UTF-8.
Tr3Text t(const char* zh, const char* vi, const char* en) {
    return tr3(QString::fromUtf8(zh), QString::fromUtf8(vi), QString::fromUtf8(en));
}
}  // namespace

namespace boardText {
Tr3Text name() { return t("名稱", "Tên", "Name"); }
Tr3Text style() { return t("樣式", "Kiểu", "Style"); }
Tr3Text device() { return t("裝置", "Thiết bị", "Device"); }
Tr3Text parameter() { return t("參數", "Tham số", "Parameter"); }
Tr3Text icon() { return t("圖標", "Biểu tượng", "Icon"); }
Tr3Text showUnit() { return t("顯示單位", "Hiển thị đơn vị", "Show unit"); }
Tr3Text monitoring() { return t("監控", "Giám sát", "Monitoring"); }
Tr3Text control() { return t("控制", "Điều khiển", "Control"); }
Tr3Text fontSize() { return t("字體大小", "Cỡ chữ", "Font size"); }
Tr3Text fontStyle() { return t("字體樣式", "Kiểu chữ", "Font style"); }
Tr3Text fontWeight() { return t("字體粗細", "Độ đậm", "Font weight"); }
Tr3Text color() { return t("顏色", "Màu", "Color"); }
Tr3Text backgroundColor() { return t("背景顏色", "Màu nền", "Background color"); }
Tr3Text borderColor() { return t("邊框顏色", "Màu viền", "Border color"); }
Tr3Text borderWidth() { return t("邊框寬度", "Độ rộng viền", "Border width"); }
Tr3Text borderRadius() { return t("邊框圓角", "Bo góc viền", "Border radius"); }
Tr3Text empty() { return t("空", "Trống", "Empty"); }
Tr3Text graphType() { return t("圖表類型", "Loại biểu đồ", "Graph type"); }
Tr3Text monitorType() { return t("監控類型", "Loại giám sát", "Monitor type"); }
Tr3Text heightPercent() { return t("高度 (%)", "Chiều cao (%)", "Height (%)"); }
Tr3Text widthPercent() { return t("寬度 (%)", "Chiều rộng (%)", "Width (%)"); }
Tr3Text fractionDigits() { return t("小數位數", "Số chữ số thập phân", "Fraction digits"); }
Tr3Text layout() { return t("版面", "Bố cục", "Layout"); }
Tr3Text readInterval() { return t("讀取間隔", "Chu kỳ đọc", "Read interval"); }
Tr3Text onValue() { return t("開啟值", "Giá trị bật", "On value"); }
Tr3Text offValue() { return t("關閉值", "Giá trị tắt", "Off value"); }
Tr3Text minValue() { return t("最小值", "Giá trị nhỏ nhất", "Min value"); }
Tr3Text maxValue() { return t("最大值", "Giá trị lớn nhất", "Max value"); }
Tr3Text stepValue() { return t("步進值", "Bước nhảy", "Step value"); }
// The wording asks for a strict order in all three languages: equal bounds such as 5 and 5 break
// it too.
Tr3Text minBelowMax() {
    return t("最小值必須小於最大值", "Giá trị nhỏ nhất phải nhỏ hơn giá trị lớn nhất", "Min value must be less than max value");
}
Tr3Text numberTooLarge() { return t("數字過大", "Số quá lớn", "The number is too large"); }
Tr3Text done() { return t("完成", "Hoàn thành", "Done"); }
Tr3Text addBoard() { return t("新增看板", "Thêm bảng", "Add Board"); }
Tr3Text updateBoard() { return t("更新看板", "Cập nhật bảng", "Update Board"); }
}  // namespace boardText
