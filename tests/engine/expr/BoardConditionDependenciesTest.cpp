// The condition dependencies over the sample board's own setup pages: the
// blob that the build generates from the board's drivers, their formsets
// registered and parsed as at setup entry. After an edit of any one-byte
// question, a control whose shown state or options changed is one the edit
// named, and an edit names far fewer controls than there are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../EngineFixture.h"
#include "BlobBuilder.h"
#include "BlobGenerator.h"
#include "EngineBlob.h"
#include "board/forms/BoardDriver.h"
#include "BoardForms.h"
#include "core/Variables.h"
#include "engine/expr/ConditionDependencies.h"
#include "ShownState.h"
#include "engine/expr/Conditions.h"
#include "engine/forms/FormsetLoading.h"
#include "engine/forms/Questions.h"
#include "engine/store/VariableStore.h"
#include "engine/strings/HiiStrings.h"
#include "hii/HiiServices.h"

namespace {

class BoardConditionDependencies : public EngineTest {
 protected:
  // The generator runs on a machine of its own, as at build time: before the
  // test's machine exists.
  static void SetUpTestSuite() {
    Blob() = blobtool::BuildBlob(blobtool::GenerateBlob(
        blobtool::LoadBlobDescription(X900_SOURCE_DIR "/sim/board/board-blob.txt"), boardforms::BuildTimeFormsets()));
  }
  static std::vector<uint8_t> &Blob() {
    static std::vector<uint8_t> Generated;
    return Generated;
  }

  BoardConditionDependencies() {
    EXPECT_EQ(host::InstallHiiServices(), EFI_SUCCESS);
    const EFI_GUID Global = EFI_GLOBAL_VARIABLE_GUID;
    std::string Lang = "en-US";
    host::HostSetVariable(u"PlatformLang", Global, 7, std::vector<uint8_t>(Lang.begin(), Lang.end() + 1));
    EXPECT_EQ(LocateHiiProtocols(), EFI_SUCCESS);
    EXPECT_EQ(blobtool::InstallEngineBlob(Blob()), EFI_SUCCESS);
    EXPECT_EQ(boardforms::InstallBoardFormDrivers(), EFI_SUCCESS);
    EXPECT_EQ(ParseAllFormsets(), EFI_SUCCESS);
    EXPECT_EQ(InitVariableCache(nullptr), EFI_SUCCESS);
  }
  ~BoardConditionDependencies() override {
    FreeConditionDependents(&Dependents);
    ResetFormTables();
    boardforms::ForgetBoardFormDrivers();
  }

  static std::vector<CONTROL_INFO *> Listed() {
    std::vector<CONTROL_INFO *> All;
    for (UINT32 P = 1; gSetupData.PageList != nullptr && P < gSetupData.PageList->Count; P++) {
      PAGE_INFO *Page = nullptr;
      if (EFI_ERROR(GetPageInfo(P, &Page)) || Page->HiiHandle == 0) continue;
      for (UINT32 I = 0; I < Page->ControlCount; I++) All.push_back(GetPageControl(Page, I));
    }
    return All;
  }

  CONDITION_DEPENDENTS Dependents = {};
};

TEST_F(BoardConditionDependencies, NoControlOutsideTheNamedOnesChangesAfterAnEditOfTheBoardsPages) {
  std::vector<CONTROL_INFO *> All = Listed();
  ASSERT_GT(All.size(), 50u);
  size_t Edits = 0, Named = 0, Changed = 0;
  for (UINT8 Value : {1, 0, 2})
    for (CONTROL_INFO *E : All) {
      const UINT8 *Op = ControlOpcode(E);
      if (Op == nullptr || IfrGetQuestionWidth(Op) != 1) continue;
      std::vector<std::vector<UINT8>> Before;
      for (CONTROL_INFO *C : All) Before.push_back(ShownState(C));
      if (EFI_ERROR(SetVariableValue(E->VariableIndex, IfrGetVarOffset(Op), 1, &Value))) continue;
      FreeConditionDependents(&Dependents);
      ASSERT_EQ(CollectQuestionDependents(E, &Dependents), EFI_SUCCESS);
      ASSERT_FALSE(Dependents.All);
      Edits++;
      Named += Dependents.Controls.Count();
      for (size_t I = 0; I < All.size(); I++) {
        if (ShownState(All[I]) == Before[I]) continue;
        Changed++;
        EXPECT_TRUE(IsConditionDependent(&Dependents, All[I]))
            << "question 0x" << std::hex << All[I]->QuestionId << " after an edit of 0x" << E->QuestionId;
      }
    }
  ASSERT_GT(Edits, 20u);
  EXPECT_GT(Changed, 0u);  // the board's conditions do follow its questions
  EXPECT_LT(Named, Edits * All.size() / 4);
}

}  // namespace
