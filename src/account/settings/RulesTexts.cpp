/*
 * Supplies the long Vietnamese texts that the settings code puts into its text elements: the rules
 * of cờ tướng and cờ úp, and the terms of use. The functions take no input, keep no state and
 * return a fixed string, so they can be called in any order. The rules of each game reach the
 * player by two routes, the tabbed viewer inside the settings panel and a stand-alone rules panel.
 * Both routes call the same function, so one edit here changes both.
 */
#include "account/settings/RulesTexts.h"

namespace pavonex::account {

// Four sections, split by blank lines, with the bullets typed as plain characters. The text only
// informs the player: the clock, repeated-check and 50-move rules it describes are not enforced
// here, so a change in how the game is played needs a matching edit by hand.
QString rulesCoTuong()
{
    // The compiler joins the adjacent literals into one, so where a sentence runs on to the next
    // fragment, the space before the closing quote is what keeps two words apart.
    return QStringLiteral(
        "BÀN CỜ\n"
        "Bàn cờ có 9 đường dọc và 10 đường ngang. Quân cờ đứng trên giao điểm. Giữa bàn cờ là sông; "
        "mỗi bên có một cung 3 x 3 điểm với hai đường chéo.\n\n"
        "QUÂN CỜ VÀ CÁCH ĐI\n"
        "• Tướng: đi một bước ngang hoặc dọc, không ra khỏi cung. Hai tướng không được đối mặt trên "
        "cùng một đường dọc mà không có quân nào ở giữa.\n"
        "• Sĩ: đi một bước chéo, không ra khỏi cung.\n"
        "• Tượng: đi chéo hai bước (hình chữ điền), không qua sông, bị cản khi có quân ở điểm giữa "
        "(mắt tượng).\n"
        "• Xe: đi ngang hoặc dọc bao nhiêu bước cũng được khi không bị cản.\n"
        "• Pháo: đi như xe; muốn ăn quân thì phải nhảy qua đúng một quân (ngòi).\n"
        "• Mã: đi một bước thẳng rồi một bước chéo (hình chữ nhật); bị cản khi có quân ngay cạnh theo "
        "hướng đi (cản chân mã).\n"
        "• Tốt: đi một bước về phía trước; sau khi qua sông được đi thêm sang ngang, không bao giờ đi "
        "lùi.\n\n"
        "ĂN QUÂN, CHIẾU VÀ THẮNG THUA\n"
        "Quân đi vào điểm có quân đối phương thì ăn quân đó. Nước đi đe doạ ăn tướng là chiếu; bên bị "
        "chiếu phải tránh chiếu. Bên hết nước tránh chiếu (bị chiếu bí) hoặc không còn nước đi hợp lệ "
        "thì thua. Hết giờ cũng thua.\n\n"
        "LUẬT CỦA VÁN ĐẤU\n"
        "Bên đỏ đi trước. Mỗi bên có đồng hồ riêng; hết giờ là thua. Không được chiếu mãi: bên chiếu "
        "liên tục làm lặp lại thế cờ sẽ bị nhắc nhở, tái phạm nhiều lần thì bị xử thua. Đuổi bắt mãi "
        "một quân cũng bị nhắc nhở. Lặp lại thế cờ mà không bên nào ép thì là hoà. Sau 50 nước mỗi bên "
        "không ăn quân nào, máy chủ báo sắp hoà. Hai bên có thể cầu hoà; ván hoà khi bên kia đồng ý. "
        "Người chơi có thể xin thua bất cứ lúc nào. Thắng được cộng vàng theo mức cược và điểm xếp "
        "hạng; thua bị trừ.");
}

// The counts in the text have to agree: two open generals and 15 hidden pieces on each side make 2
// + 2 x 15 = 32. Hidden pieces are explained by reference to the cờ tướng moves, so an edit to
// rulesCoTuong() may need one here.
QString rulesCoUp()
{
    return QStringLiteral(
        "CỜ ÚP LÀ GÌ\n"
        "Cờ úp chơi trên bàn cờ tướng với đủ 32 quân. Hai quân tướng đứng ngửa ở chỗ cũ; 15 quân còn "
        "lại của mỗi bên được úp mặt xuống và xáo trộn trên 15 vị trí ban đầu của bên đó. Không ai "
        "biết quân úp là quân gì, kể cả chủ của nó.\n\n"
        "QUÂN ÚP ĐI NHƯ THẾ NÀO\n"
        "Một quân đang úp đi theo cách của quân cờ tướng đứng ở vị trí ban đầu đó: quân úp ở vị trí xe "
        "đi như xe, ở vị trí mã đi như mã, ở vị trí pháo đi như pháo, ở vị trí tốt đi như tốt, v.v. "
        "Ngay khi quân úp đi nước đầu tiên, máy chủ lật quân lên và cho biết nó là quân gì; từ đó quân "
        "đi theo đúng vai của nó.\n\n"
        "ĐIỂM KHÁC VỚI CỜ TƯỚNG\n"
        "• Sĩ và tượng đã lật được đi khắp bàn cờ, không bị giới hạn trong cung hay bên sông (sĩ vẫn "
        "đi một bước chéo, tượng vẫn đi hai bước chéo và vẫn bị cản mắt).\n"
        "• Tốt đã lật vẫn đi như tốt: chỉ tiến cho đến khi qua sông, sau đó được đi ngang, không bao "
        "giờ lùi, kể cả khi được lật ở hàng cuối của mình.\n"
        "• Quân úp chiếu tướng theo cách đi của vị trí nó đứng.\n"
        "• Tướng vẫn đi trong cung và hai tướng vẫn không được đối mặt.\n\n"
        "THẮNG THUA\n"
        "Như cờ tướng: chiếu bí, đối phương hết nước đi, hết giờ hoặc xin thua. Ván hoà khi hai bên "
        "đồng ý. Vì không biết trước quân nào sẽ hiện ra, cờ úp đòi hỏi tính toán cả may rủi: hãy giữ "
        "an toàn cho tướng và lật quân ở nơi ít bị đe doạ.");
}

// Point 1 tells play-now players to link their account before logging out; this matches
// SettingPanel::logOutNow(), which deletes the stored hub token on the lobby. Point 5 relies on
// the settings panel keeping its support button.
QString termsText()
{
    return QStringLiteral(
        "ĐIỀU KHOẢN SỬ DỤNG\n\n"
        "1. Tài khoản: bạn chịu trách nhiệm giữ bí mật mật khẩu của mình. Tài khoản chơi ngay chỉ gắn "
        "với thiết bị này; hãy liên kết tài khoản để không bị mất khi đăng xuất hoặc đổi máy.\n\n"
        "2. Vàng và vật phẩm trong trò chơi chỉ dùng trong trò chơi, không có giá trị quy đổi ra tiền.\n\n"
        "3. Chơi đẹp: không dùng phần mềm hỗ trợ, không gian lận, không xúc phạm người chơi khác. Tài "
        "khoản vi phạm có thể bị khoá.\n\n"
        "4. Dữ liệu: chúng tôi chỉ lưu những gì cần để bạn chơi (tên hiển thị, thành tích, giao dịch). "
        "Mật khẩu không bao giờ được lưu dưới dạng đọc được.\n\n"
        "5. Hỗ trợ: mọi thắc mắc xin gửi qua trang hỗ trợ trong phần cài đặt.");
}

} // namespace pavonex::account
