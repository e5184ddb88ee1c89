#include "boards/BoardTexts.h"

#include "core/app/Localization.h"

namespace {
QString t(const char* zh, const char* vi, const char* en) {
    return tr3(QString::fromUtf8(zh), QString::fromUtf8(vi), QString::fromUtf8(en));
}
}  // namespace

namespace boardText {
QString name() { return t("名稱", "Tên", "Name"); }
QString style() { return t("樣式", "Kiểu", "Style"); }
QString device() { return t("裝置", "Thiết bị", "Device"); }
QString parameter() { return t("參數", "Tham số", "Parameter"); }
QString icon() { return t("圖標", "Biểu tượng", "Icon"); }
QString showUnit() { return t("顯示單位", "Hiển thị đơn vị", "Show unit"); }
QString monitoring() { return t("監控", "Giám sát", "Monitoring"); }
QString control() { return t("控制", "Điều khiển", "Control"); }
QString fontSize() { return t("字體大小", "Cỡ chữ", "Font size"); }
QString fontStyle() { return t("字體樣式", "Kiểu chữ", "Font style"); }
QString fontWeight() { return t("字體粗細", "Độ đậm", "Font weight"); }
QString color() { return t("顏色", "Màu", "Color"); }
QString backgroundColor() { return t("背景顏色", "Màu nền", "Background color"); }
QString borderColor() { return t("邊框顏色", "Màu viền", "Border color"); }
QString borderWidth() { return t("邊框寬度", "Độ rộng viền", "Border width"); }
QString borderRadius() { return t("邊框圓角", "Bo góc viền", "Border radius"); }
QString empty() { return t("空", "Trống", "Empty"); }
QString graphType() { return t("圖表類型", "Loại biểu đồ", "Graph type"); }
QString monitorType() { return t("監控類型", "Loại giám sát", "Monitor type"); }
QString heightPercent() { return t("高度 (%)", "Chiều cao (%)", "Height (%)"); }
QString widthPercent() { return t("寬度 (%)", "Chiều rộng (%)", "Width (%)"); }
QString fractionDigits() { return t("小數位數", "Số chữ số thập phân", "Fraction digits"); }
QString layout() { return t("版面", "Bố cục", "Layout"); }
QString readInterval() { return t("讀取間隔", "Chu kỳ đọc", "Read interval"); }
QString onValue() { return t("開啟值", "Giá trị bật", "On value"); }
QString offValue() { return t("關閉值", "Giá trị tắt", "Off value"); }
QString minValue() { return t("最小值", "Giá trị nhỏ nhất", "Min value"); }
QString maxValue() { return t("最大值", "Giá trị lớn nhất", "Max value"); }
QString stepValue() { return t("步進值", "Bước nhảy", "Step value"); }
QString minBelowMax() {
    return t("最小值必須小於最大值", "Giá trị nhỏ nhất phải nhỏ hơn giá trị lớn nhất", "Min value must be less than max value");
}
QString numberTooLarge() { return t("數字過大", "Số quá lớn", "The number is too large"); }
QString done() { return t("完成", "Hoàn thành", "Done"); }
QString addBoard() { return t("新增看板", "Thêm bảng", "Add Board"); }
QString updateBoard() { return t("更新看板", "Cập nhật bảng", "Update Board"); }
}  // namespace boardText
