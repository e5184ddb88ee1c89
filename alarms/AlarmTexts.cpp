/*
 * Holds the fixed wordings of the alarm screens, one function for each wording. A call passes
 * three literals through t(), which decodes them and hands them to tr3(), so a text is built anew
 * at each call and nothing is cached or shared. A new wording needs its definition here and its
 * declaration in the header.
 */
#include "alarms/AlarmTexts.h"

namespace alarmText {
namespace {
// The order is Traditional Chinese, Vietnamese, English. All three parameters have the same type,
// so swapped arguments still compile and show up only as a text in the wrong language. The
// literals are decoded as UTF-8, so this source must be saved and compiled in that encoding.
Tr3Text t(const char* zhHant, const char* vi, const char* en) {
    return tr3(QString::fromUtf8(zhHant), QString::fromUtf8(vi), QString::fromUtf8(en));
}
}  // namespace

Tr3Text device() { return t("設備", "Thiết bị", "Device"); }
Tr3Text parameter() { return t("參數", "Tham số", "Parameter"); }
Tr3Text fractionDigits() { return t("小數位數", "Chữ số thập phân", "Fraction digits"); }
Tr3Text minValue() { return t("最小值", "Giá trị tối thiểu", "Min Value"); }
Tr3Text maxValue() { return t("最大值", "Giá trị tối đa", "Max Value"); }
Tr3Text done() { return t("完成", "Hoàn thành", "Done"); }
Tr3Text type() { return t("類型", "Loại", "Type"); }
Tr3Text from() { return t("來自", "Từ", "From"); }
Tr3Text to() { return t("至", "Đến", "To"); }
Tr3Text cancel() { return t("取消", "Hủy", "Cancel"); }
// "delete" is a C++ keyword and cannot name a function, hence the longer name.
Tr3Text deleteText() { return t("刪除", "Xóa", "Delete"); }
Tr3Text close() { return t("關閉", "Đóng", "Close"); }
Tr3Text time() { return t("時間", "Thời gian", "Time"); }
Tr3Text value() { return t("值", "Giá trị", "Value"); }
Tr3Text message() { return t("消息", "Tin nhắn", "Message"); }
Tr3Text unknown() { return t("未知", "Không xác định", "Unknown"); }
Tr3Text rangeAlarm() { return t("範圍警報", "Báo động phạm vi", "Range Alarm"); }
Tr3Text usageAlarm() { return t("使用警報", "Báo động sử dụng", "Usage Alarm"); }
Tr3Text notSet() { return t("未設置", "Chưa đặt", "Not set"); }
// The short forms, "Min" and "Max", beside the "Min Value" and "Max Value" of minValue() and
// maxValue().
Tr3Text min() { return t("最小", "Tối thiểu", "Min"); }
Tr3Text max() { return t("最大", "Tối đa", "Max"); }
Tr3Text alarmLevel() { return t("警報級別", "Mức báo động", "Alarm level"); }
Tr3Text fromValue() { return t("來自值", "Giá trị từ", "From value"); }
Tr3Text toValue() { return t("到值", "Giá trị đến", "To value"); }
Tr3Text total() { return t("總計", "Tổng", "Total"); }
Tr3Text deviceConnectionError() { return t("連接錯誤", "Lỗi kết nối thiết bị", "Device connection error"); }
Tr3Text nothingToExport() { return t("無可導出的內容!!!", "Không có gì để xuất!!!", "Nothing to export!!!"); }
Tr3Text pleaseSetup() { return t("請先設置再使用", "Vui lòng thiết lập trước khi sử dụng", "Please setup before use"); }
Tr3Text addAlarm() { return t("添加警報", "Thêm báo động", "Add Alarm"); }
Tr3Text addRangeAlarm() { return t("添加範圍警報", "Thêm báo động phạm vi", "Add Range Alarm"); }
Tr3Text addUsageLimitAlarm() { return t("添加使用限制警報", "Thêm báo động giới hạn sử dụng", "Add Usage Limit Alarm"); }
Tr3Text updateRangeAlarm() { return t("更新範圍警報", "Cập nhật báo động phạm vi", "Update Range Alarm"); }
Tr3Text deleteAlarm() { return t("刪除警報", "Xóa báo động", "Delete Alarm"); }
Tr3Text configConflict() { return t("警報配置衝突", "Xung đột cấu hình báo động", "Alarm configuration conflict"); }
}  // namespace alarmText
