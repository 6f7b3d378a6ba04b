#include "BoardForms.h"

#include "PackageList.h"
#include "StringPackage.h"
#include "FormsetKit.h"

namespace boardforms {

bool ParseBoardVariant(const std::string &Name, BoardVariant *Out) {
  BoardVariant V;
  if (Name == "standard") {
  } else if (Name == "changed-tool") {
    V.ChangedToolForms = true;
  } else if (Name == "addin") {
    V.AddInCard = true;
  } else if (Name == "changed-tool+addin") {
    V.ChangedToolForms = V.AddInCard = true;
  } else {
    return false;
  }
  *Out = V;
  return true;
}

std::vector<FormsetSpec> BoardFormsets(const BoardVariant &V) {
  std::vector<FormsetSpec> All = {kit::MainFormset(), kit::AdvancedFormset(), kit::BootFormset(),
                                  kit::SecurityFormset(), kit::ToolFormset(V.ChangedToolForms)};
  if (V.AddInCard) All.push_back(kit::AddInFormset());
  return All;
}

std::vector<FormsetSpec> BuildTimeFormsets() { return BoardFormsets(BoardVariant{}); }

Bytes FormsetFormsPackage(const FormsetSpec &F) { return hiitool::BuildFormsPackage(F.Ifr); }

Bytes FormsetPackageList(const FormsetSpec &F) {
  std::vector<Bytes> Packages = {hiitool::BuildStringPackage("en-US", F.Strings), FormsetFormsPackage(F)};
  return hiitool::BuildPackageList(F.VendorGuid, Packages);
}

}  // namespace boardforms
