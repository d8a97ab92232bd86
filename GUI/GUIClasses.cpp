// The GUI package's class list, lookup functions and event names.
#include "GUI/GUIClasses.h"

#include "Core/Object/Class.h"
#include "GUI/GUIController.h"
#include "GUI/GUINames.h"
#include "GUI/GUIStyles.h"
#include "GUI/GUIWidgets.h"

// Defines one FName variable for each entry of GUI_NAMES. The same list drives the registration
// below, so a name added there is both defined and filled in.
#define GUI_DEFINE_NAME(Name) FName GUI_##Name;
GUI_NAMES(GUI_DEFINE_NAME)
#undef GUI_DEFINE_NAME

void RegisterNamesGUI() {
// Until this has run the variables hold no registered names, so it must come before code that uses
// them, such as the slider's caption delegate. Each name's text is the entry itself, and an
// existing name is reused.
#define GUI_REGISTER_NAME(Name) GUI_##Name = FName(#Name, NameFindOrAdd);
  GUI_NAMES(GUI_REGISTER_NAME)
#undef GUI_REGISTER_NAME
}

// The size is written out: a further entry needs a larger number to compile, while a removed one
// would leave a null at the end.
const FNativeLookupFunc GGUINativeLookups[11] = {
    FindGUIUzul_MPLobbyPlayerNative, FindGUIUGUIComponentNative,  FindGUIUGUIControllerNative,
    FindGUIUGUIFontNative,           FindGUIUGUIListNative,       FindGUIUGUIMultiColumnListNative,
    FindGUIUGUIMultiComponentNative, FindGUIUGUIPageNative,       FindGUIUGUIScrollTextNative,
    FindGUIUGUISplitterNative,       FindGUIUGUIStylesNative,
};

INT RegisterGUIClasses() {
  // Each call is made for its effect alone, and the class it returns is dropped.
  UGUI::StaticClass();
  UGUIComponent::StaticClass();
  UGUIButton::StaticClass();
  UGUIEditBox::StaticClass();
  UGUIGFXButton::StaticClass();
  UGUICheckBoxButton::StaticClass();
  UGUISpinnerButton::StaticClass();
  UGUIVertGripButton::StaticClass();
  UGUIHorzGripButton::StaticClass();
  UGUIHorzScrollButton::StaticClass();
  UGUIVertScrollButton::StaticClass();
  UGUIComboButton::StaticClass();
  UGUIIconButton::StaticClass();
  UGUITabButton::StaticClass();
  UGUIImage::StaticClass();
  UGUILabel::StaticClass();
  UGUIVertScrollZone::StaticClass();
  UGUIHorzScrollZone::StaticClass();
  UGUISlider::StaticClass();
  UGUIProgressBar::StaticClass();
  UGUITitleBar::StaticClass();
  UGUIMultiColumnListHeader::StaticClass();
  UGUIListBase::StaticClass();
  UGUIVertList::StaticClass();
  UGUIList::StaticClass();
  UGUIScrollText::StaticClass();
  UGUIMultiColumnList::StaticClass();
  UGUIHorzList::StaticClass();
  UGUICircularList::StaticClass();
  UGUIMultiComponent::StaticClass();
  UGUIPage::StaticClass();
  Uzul_ScreenABXY::StaticClass();
  UGUIPanel::StaticClass();
  UGUITabPanel::StaticClass();
  UGUISplitter::StaticClass();
  Uzul_MPLobbyPlayer::StaticClass();
  UGUIListBoxBase::StaticClass();
  UGUIListBox::StaticClass();
  UGUIScrollTextBox::StaticClass();
  UGUIMultiColumnListBox::StaticClass();
  UGUIScrollBarBase::StaticClass();
  UGUIVertScrollBar::StaticClass();
  UGUIHorzScrollBar::StaticClass();
  UGUIComboBox::StaticClass();
  UGUISpinListControl::StaticClass();
  UGUIMenuOption::StaticClass();
  UGUINumericEdit::StaticClass();
  UGUIFloatEdit::StaticClass();
  UGUITabControl::StaticClass();
  Uzul_MPLobbyPlayerMarker::StaticClass();
  UGUIFont::StaticClass();
  UGUIStyles::StaticClass();
  UGUIController::StaticClass();
  // The number of StaticClass calls above, kept by hand: adding or removing a class must change it
  // too.
  return 53;
}
