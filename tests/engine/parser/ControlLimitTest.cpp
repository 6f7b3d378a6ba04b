// A page holds at most 0xFFFD controls: one more shows the unrecoverable-error
// box (and parsing goes on).
#include "ParserFixture.h"
#include "PostServicesProtocol.h"

namespace parsertest {
namespace {

std::vector<std::pair<std::u16string, std::u16string>> gBoxes;

EFI_STATUS EFIAPI CaptureInfoBox(CHAR16 *Title, CHAR16 *Message, UINTN, EFI_EVENT *) {
  gBoxes.push_back({(const char16_t *)Title, (const char16_t *)Message});
  return EFI_SUCCESS;
}

class ControlLimit : public ParserTest {
 protected:
  ControlLimit() {
    gBoxes.clear();
    Post.PostShowTimedInfoBox = CaptureInfoBox;
    EFI_GUID Guid = POST_SERVICES_PROTOCOL_GUID;
    EXPECT_EQ(Bs->InstallProtocolInterface(&Handle, &Guid, EFI_NATIVE_INTERFACE, &Post), EFI_SUCCESS);
  }
  ~ControlLimit() override {
    EFI_GUID Guid = POST_SERVICES_PROTOCOL_GUID;
    Bs->UninstallProtocolInterface(Handle, &Guid, &Post);
  }

  // A form of Count subtitles (the smallest statement), then a second form.
  static Bytes FormOf(uint32_t Count) {
    IfrBuilder B;
    B.FormSet(kFormsetGuid, 1, 2);
    B.Form(1, 3);
    for (uint32_t I = 0; I < Count; I++) B.Subtitle(4, 0);
    B.End();
    B.Form(2, 5).Text(6, 7).End();
    B.End();
    return B.Package();
  }

  POST_SERVICES_PROTOCOL Post{};
  EFI_HANDLE Handle = nullptr;
};

TEST_F(ControlLimit, MostControlsAPageHolds) {
  ASSERT_EQ(Parse(FormOf(0xFFFD)), EFI_SUCCESS);
  EXPECT_EQ(Page(1)->ControlCount, 0xFFFDu);
  EXPECT_TRUE(gBoxes.empty());
}

TEST_F(ControlLimit, OneMoreIsAnUnrecoverableError) {
  ASSERT_EQ(Parse(FormOf(0xFFFE)), EFI_SUCCESS);
  EXPECT_EQ(Page(1)->ControlCount, 0xFFFEu);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0].first, u" Unrecoverable Error");
  EXPECT_EQ(gBoxes[0].second, u"Reached ZOP Maximum supported Controls");
  // Parsing went on with the next form.
  ASSERT_EQ(PageCount(), 3u);
  EXPECT_EQ(Page(2)->FormId, 2);
}

}  // namespace
}  // namespace parsertest
