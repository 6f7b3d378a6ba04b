/*
 * Checks that five HII protocols, looked up by GUID through the boot services, are the same
 * pointers their accessors return.
 */
#include "HiiTestSupport.h"

namespace hiitest {
namespace {

class HiiServices : public HiiMachine {};

TEST_F(HiiServices, AreLocatableAfterInstall) {
  EFI_GUID Guids[] = {EFI_HII_DATABASE_PROTOCOL_GUID, EFI_HII_STRING_PROTOCOL_GUID, EFI_HII_FONT_PROTOCOL_GUID,
                      EFI_HII_IMAGE_PROTOCOL_GUID, EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID};
  void *Expected[] = {host::HiiDatabase(), host::HiiString(), host::HiiFont(), host::HiiImage(),
                      host::HiiConfigRouting()};
  for (size_t I = 0; I < 5; I++) {
    void *Interface = nullptr;
    EXPECT_EQ(M->BootServices()->LocateProtocol(&Guids[I], nullptr, &Interface), EFI_SUCCESS);
    EXPECT_EQ(Interface, Expected[I]);
  }
}

}  // namespace
}  // namespace hiitest
