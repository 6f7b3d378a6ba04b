// What the board's formset sources share: the string table each formset
// fills as its forms name their texts, and short-hands for the questions a
// setup page is made of.
#pragma once
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

#include "IfrBuilder.h"
#include "BoardForms.h"

namespace boardforms::kit {

using hiitool::IfrBuilder;
using hiitool::IfrQuestion;
using hiitool::IfrValue;
using hiitool::Scope;

// The formset's en-US strings; the same text gets the same id, ids count up
// from 1 in the order the forms name them. The order of a call's arguments
// is the compiler's choice, so a call names at most one new text; the
// helpers below take several in a fixed order.
class Strings {
 public:
  EFI_STRING_ID operator()(const std::u16string &Text) {
    auto Found = ByText_.find(Text);
    if (Found != ByText_.end()) return Found->second;
    EFI_STRING_ID Id = Next_++;
    ByText_[Text] = Id;
    ById_[Id] = Text;
    return Id;
  }
  const std::map<EFI_STRING_ID, std::u16string> &All() const { return ById_; }

 private:
  std::map<std::u16string, EFI_STRING_ID> ByText_;
  std::map<EFI_STRING_ID, std::u16string> ById_;
  EFI_STRING_ID Next_ = 1;
};

inline IfrQuestion Question(Strings &S, const char16_t *Prompt, const char16_t *Help, EFI_QUESTION_ID Id,
                            EFI_VARSTORE_ID Store = 0, uint16_t Offset = 0, uint8_t Flags = 0) {
  return {.Prompt = S(Prompt), .Help = S(Help), .Id = Id, .VarStore = Store, .VarOffset = Offset, .Flags = Flags};
}

// A TEXT line: prompt, help and the value shown beside it.
inline IfrBuilder &TextLine(IfrBuilder &B, Strings &S, const char16_t *Prompt, const char16_t *Help,
                            const char16_t *Value) {
  EFI_STRING_ID P = S(Prompt);
  EFI_STRING_ID H = S(Help);
  return B.Text(P, H, S(Value));
}

struct Choice {
  const char16_t *Text;
  uint8_t Value;
};

// A one-byte ONE_OF whose option of value Default is the standard and the
// manufacturing default.
inline IfrBuilder &OneOfU8(IfrBuilder &B, Strings &S, const IfrQuestion &Q, std::initializer_list<Choice> Choices,
                           uint8_t Default) {
  B.OneOf(Q, EFI_IFR_NUMERIC_SIZE_1);
  for (const Choice &C : Choices)
    B.Option(S(C.Text), C.Value == Default ? EFI_IFR_OPTION_DEFAULT | EFI_IFR_OPTION_DEFAULT_MFG : 0,
             IfrValue::U8(C.Value));
  return B.End();
}

inline IfrBuilder &EnableDisable(IfrBuilder &B, Strings &S, const IfrQuestion &Q, uint8_t Default) {
  return OneOfU8(B, S, Q, {{u"Disabled", 0}, {u"Enabled", 1}}, Default);
}

// The opening every board formset shares: the FORM_SET with the platform
// setup class, its class and subclass, the standard and manufacturing
// default stores.
inline void OpenFormset(IfrBuilder &B, Strings &S, const EFI_GUID &Guid, const char16_t *Title, const char16_t *Help,
                        uint16_t SubClass) {
  EFI_STRING_ID TitleId = S(Title);
  B.FormSet(Guid, TitleId, S(Help));
  B.Class(0x01).SubClass(SubClass);
  B.DefaultStore(S(u"Standard Defaults"), EFI_HII_DEFAULT_CLASS_STANDARD);
  B.DefaultStore(S(u"Manufacturing Defaults"), EFI_HII_DEFAULT_CLASS_MANUFACTURING);
}

// The varstore ids the board's formsets use.
constexpr EFI_VARSTORE_ID kSetupStore = 1;
constexpr EFI_VARSTORE_ID kOwnStore = 2;
constexpr EFI_VARSTORE_ID kNameValueStore = 3;
constexpr EFI_VARSTORE_ID kGlobalStore = 4;

FormsetSpec MainFormset();
FormsetSpec AdvancedFormset();
FormsetSpec BootFormset();
FormsetSpec SecurityFormset();
FormsetSpec ToolFormset(bool Changed);
FormsetSpec AddInFormset();

}  // namespace boardforms::kit
