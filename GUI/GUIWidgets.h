// The GUI's widget classes (package "GUI"): buttons, images, labels, lists,
// scroll zones and bars, panels, tabs, edit boxes, combo boxes, sliders and
// the game's own pages and lobby panels. Each registers here with its place in
// the class tree; the members and drawing of each widget come with its own
// behaviour. Also the three records that the lists and the game's player
// screen hold. Main thread only.
#pragma once

#include "GUI/GUIComponent.h"

// One item of a text list: its text, a value and a second string that script
// attaches (native code only copies them).
struct FGUIListElem {
  FString Text;
  INT Payload;
  FString PayloadText;
};

// One sort slot of a multi-column list: the item's sort text followed by its
// number in decimal, and the item it shows.
struct FMultiColumnSortData {
  FString SortKey;
  INT ItemIndex;
};

// One player's entry on the game's player screen; script alone sets and reads it.
struct FPlayerInfoStatus {
  INT Status;
  FString PlayerName;
  FString StatusText;
};

class UGUIButton : public UGUIComponent {
  DECLARE_CLASS(UGUIButton, UGUIComponent, 0, "GUI")

public:
  FStringNoInit Caption;
  INT ButtonScriptWord;  // script's

  UGUIButton() {}
  virtual ~UGUIButton() { ConditionalDestroy(); }

  // With a style and visible: the component's draw, the style's background
  // for the state and the caption centred and fitted.
  void Draw(UCanvas* Canvas) override;

};

class UGUIEditBox : public UGUIButton {
  DECLARE_CLASS(UGUIEditBox, UGUIButton, 0, "GUI")

public:
  UGUIEditBox() {}
  virtual ~UGUIEditBox() { ConditionalDestroy(); }

};

class UGUIGFXButton : public UGUIButton {
  DECLARE_CLASS(UGUIGFXButton, UGUIButton, 0, "GUI")

public:
  // GraphicFlags, first declared = most significant bit; the others are
  // script's.
  static constexpr DWORD bCheckBox = 0x80000000u;
  static constexpr DWORD bUseClientBounds = 0x40000000u;
  static constexpr DWORD bChecked = 0x20000000u;

  UMaterial* Graphic;
  INT GraphicX;       // source left and top in texels; below 0 reads as 0
  INT GraphicY;
  INT GraphicWidth;   // 0 or less: the material's size
  INT GraphicHeight;
  BYTE GraphicPosition;  // 0 shrunk, 1 centred, 2 scale-bound, 3 stretched, 4 bound
  FColor GraphicColors[GUI_MENU_STATES];
  DWORD GraphicFlags;

  UGUIGFXButton() {}
  virtual ~UGUIGFXButton() { ConditionalDestroy(); }

  // When visible: the button's draw, then the graphic (a check mark only while
  // ticked) tinted for StateSource's state or its own, placed by
  // GraphicPosition in the actual rectangle or ClientBounds.
  void Draw(UCanvas* Canvas) override;

};

class UGUICheckBoxButton : public UGUIGFXButton {
  DECLARE_CLASS(UGUICheckBoxButton, UGUIGFXButton, 0, "GUI")

public:
  UGUICheckBoxButton() {}
  virtual ~UGUICheckBoxButton() { ConditionalDestroy(); }

};

class UGUISpinnerButton : public UGUIGFXButton {
  DECLARE_CLASS(UGUISpinnerButton, UGUIGFXButton, 0, "GUI")

public:
  INT ScriptWord;  // script's

  UGUISpinnerButton() {}
  virtual ~UGUISpinnerButton() { ConditionalDestroy(); }

};

class UGUIVertGripButton : public UGUIGFXButton {
  DECLARE_CLASS(UGUIVertGripButton, UGUIGFXButton, 0, "GUI")

public:
  UGUIVertGripButton() {}
  virtual ~UGUIVertGripButton() { ConditionalDestroy(); }

};

class UGUIHorzGripButton : public UGUIGFXButton {
  DECLARE_CLASS(UGUIHorzGripButton, UGUIGFXButton, 0, "GUI")

public:
  UGUIHorzGripButton() {}
  virtual ~UGUIHorzGripButton() { ConditionalDestroy(); }

};

class UGUIHorzScrollButton : public UGUIGFXButton {
  DECLARE_CLASS(UGUIHorzScrollButton, UGUIGFXButton, 0, "GUI")

public:
  INT ScriptWord;  // script's

  UGUIHorzScrollButton() {}
  virtual ~UGUIHorzScrollButton() { ConditionalDestroy(); }

};

class UGUIVertScrollButton : public UGUIGFXButton {
  DECLARE_CLASS(UGUIVertScrollButton, UGUIGFXButton, 0, "GUI")

public:
  INT ScriptWord;  // script's

  UGUIVertScrollButton() {}
  virtual ~UGUIVertScrollButton() { ConditionalDestroy(); }

};

class UGUIComboButton : public UGUIVertScrollButton {
  DECLARE_CLASS(UGUIComboButton, UGUIVertScrollButton, 0, "GUI")

public:
  UGUIComboButton() {}
  virtual ~UGUIComboButton() { ConditionalDestroy(); }

};

class UGUIIconButton : public UGUIButton {
  DECLARE_CLASS(UGUIIconButton, UGUIButton, 0, "GUI")

public:
  // IconFlags, first declared = most significant bit; the others are script's.
  static constexpr DWORD bUseClientBounds = 0x80000000u;
  static constexpr DWORD bKeepAspect = 0x40000000u;

  UMaterial* Icon;
  FLOAT IconScale;  // 0: from the texel size and the resolution; else that share of the height, square
  INT IconX;
  INT IconY;
  INT IconWidth;    // 0: the material's size
  INT IconHeight;
  FColor IconColors[GUI_MENU_STATES];
  DWORD IconFlags;
  BYTE IconPosition;       // 0 left of the caption, 1 right, 2 above, 3 or more below
  BYTE IconJustification;  // 0 left, 2 right, else centred

  UGUIIconButton() {}
  virtual ~UGUIIconButton() { ConditionalDestroy(); }

  // With a style and visible: the icon and caption laid out as a group
  // (5 pixels apart) across the button, the style's background, the icon,
  // and unless passive the caption (fitted when wider than 95 %).
  void Draw(UCanvas* Canvas) override;

};

class UGUITabButton : public UGUIButton {
  DECLARE_CLASS(UGUITabButton, UGUIButton, 0, "GUI")

public:
  // TabFlags, first declared = most significant bit; the others are script's.
  static constexpr DWORD bHighlight = 0x80000000u;  // drawn in the hover look

  DWORD TabFlags;
  class UGUITabPanel* TabPanel;  // shown while this tab is active; may be null

  UGUITabButton() {}
  virtual ~UGUITabButton() { ConditionalDestroy(); }

  // As a button; with bHighlight in the hover look, its state kept.
  void Draw(UCanvas* Canvas) override;
  // A press on the tab clicks it: the click sound, focus cleared, the pressed
  // state, OnClick. A repeat is taken and does nothing. False off the tab.
  UBOOL MousePressed(UBOOL IsRepeat) override;
  // The component's release without a second click sound; false off the tab.
  UBOOL MouseReleased() override;
};

class UGUIImage : public UGUIComponent {
  DECLARE_CLASS(UGUIImage, UGUIComponent, 0, "GUI")

public:
  UGUIImage() {}
  virtual ~UGUIImage() { ConditionalDestroy(); }

};

class UGUILabel : public UGUIComponent {
  DECLARE_CLASS(UGUILabel, UGUIComponent, 0, "GUI")

public:
  UGUILabel() {}
  virtual ~UGUILabel() { ConditionalDestroy(); }

};

class UGUIVertScrollZone : public UGUIComponent {
  DECLARE_CLASS(UGUIVertScrollZone, UGUIComponent, 0, "GUI")

public:
  UGUIVertScrollZone() {}
  virtual ~UGUIVertScrollZone() { ConditionalDestroy(); }

};

class UGUIHorzScrollZone : public UGUIComponent {
  DECLARE_CLASS(UGUIHorzScrollZone, UGUIComponent, 0, "GUI")

public:
  UGUIHorzScrollZone() {}
  virtual ~UGUIHorzScrollZone() { ConditionalDestroy(); }

};

class UGUISlider : public UGUIComponent {
  DECLARE_CLASS(UGUISlider, UGUIComponent, 0, "GUI")

public:
  UGUISlider() {}
  virtual ~UGUISlider() { ConditionalDestroy(); }

};

class UGUIProgressBar : public UGUIComponent {
  DECLARE_CLASS(UGUIProgressBar, UGUIComponent, 0, "GUI")

public:
  UGUIProgressBar() {}
  virtual ~UGUIProgressBar() { ConditionalDestroy(); }

};

class UGUITitleBar : public UGUIComponent {
  DECLARE_CLASS(UGUITitleBar, UGUIComponent, 0, "GUI")

public:
  UGUITitleBar() {}
  virtual ~UGUITitleBar() { ConditionalDestroy(); }

};

class UGUIMultiColumnListHeader : public UGUIComponent {
  DECLARE_CLASS(UGUIMultiColumnListHeader, UGUIComponent, 0, "GUI")

public:
  UGUIMultiColumnListHeader() {}
  virtual ~UGUIMultiColumnListHeader() { ConditionalDestroy(); }

};

class UGUIListBase : public UGUIComponent {
  DECLARE_CLASS(UGUIListBase, UGUIComponent, 0, "GUI")

public:
  // ListFlags: the first declared is the most significant bit; the others
  // are script's.
  static constexpr DWORD bTrackHover = 0x80000000u;
  static constexpr DWORD bDrawWhenEmpty = 0x40000000u;
  static constexpr DWORD bNoBackground = 0x20000000u;

  INT ListScriptWord;           // script's
  FColor SelectionColor;        // the selected item's background
  UMaterial* SelectionImage;    // stretched behind the selected item; null: a tile in SelectionColor
  INT FirstVisible;
  INT CurrentItem;              // -1 none; may stand at or past NumItems
  INT VisibleCount;
  INT SlotHeight;
  INT SlotWidth;
  INT NumItems;                 // set by script
  DWORD ListFlags;
  UGUIComponent* ListScrollBar;
  FScriptDelegate OnDrawItem;      // draws an item instead of DrawItem when bound
  FScriptDelegate OnPostDrawItem;  // called after each item is drawn when bound
  INT ListScriptData[2];           // script's

  UGUIListBase() {}
  virtual ~UGUIListBase() { ConditionalDestroy(); }

  // Draws one item of the list in the box; the base draws nothing, so a
  // plain list shows only what its delegates draw.
  virtual void DrawItem(UCanvas* Canvas, INT Item, FLOAT X, FLOAT Y, FLOAT W, FLOAT H) {}

  // Process the item delegates by name; callers call them only when bound.
  void delegateOnDrawItem(UCanvas* Canvas, INT Item, FLOAT X, FLOAT Y, FLOAT W, FLOAT H, UBOOL bSelected);
  void delegateOnPostDrawItem(UCanvas* Canvas, INT Item, FLOAT X, FLOAT Y, FLOAT W, FLOAT H, UBOOL bSelected);

};

class UGUIVertList : public UGUIListBase {
  DECLARE_CLASS(UGUIVertList, UGUIListBase, 0, "GUI")

public:
  UGUIVertList() {}
  virtual ~UGUIVertList() { ConditionalDestroy(); }

};

class UGUIList : public UGUIVertList {
  DECLARE_CLASS(UGUIList, UGUIVertList, 0, "GUI")

public:
  BYTE TextJustify;                     // 0 left, 1 centre, 2 right
  TArrayNoInit<FGUIListElem> Entries;  // display order; NumItems counts the drawn ones
  FScriptDelegate CompareItem;          // the sort's order when bound: <0, 0, >0

  UGUIList() {}
  virtual ~UGUIList() { ConditionalDestroy(); }

  // The text of entry Item through the style; nothing for an index outside
  // Entries (NumItems is script's and may run past them).
  void DrawItem(UCanvas* Canvas, INT Item, FLOAT X, FLOAT Y, FLOAT W, FLOAT H) override;
  // Sorts Entries in place by Compare: CompareItem's order when bound, else
  // the texts' appStricmp order. Not stable; the selection keeps its index.
  void SortList();
  INT delegateCompareItem(const FGUIListElem& A, const FGUIListElem& B);

  DECLARE_FUNCTION(execSortList);

};

// The list whose CompareItem orders the sort in progress; null for text
// order.
extern UGUIList* GSList;
// The sort's order of two items (see UGUIList::SortList).
INT Compare(FGUIListElem& A, FGUIListElem& B);

struct UGUIListBase_eventOnDrawItem_Parms {
  UCanvas* Canvas;
  INT Item;
  FLOAT X;
  FLOAT Y;
  FLOAT W;
  FLOAT H;
  DWORD bSelected;
};
typedef UGUIListBase_eventOnDrawItem_Parms UGUIListBase_eventOnPostDrawItem_Parms;
struct UGUIList_eventCompareItem_Parms {
  FGUIListElem A;
  FGUIListElem B;
  INT ReturnValue;
};

class UGUIScrollText : public UGUIList {
  DECLARE_CLASS(UGUIScrollText, UGUIList, 0, "GUI")

public:
  UGUIScrollText() {}
  virtual ~UGUIScrollText() { ConditionalDestroy(); }

};

class UGUIMultiColumnList : public UGUIVertList {
  DECLARE_CLASS(UGUIMultiColumnList, UGUIVertList, 0, "GUI")

public:
  UGUIMultiColumnList() {}
  virtual ~UGUIMultiColumnList() { ConditionalDestroy(); }

};

class UGUIHorzList : public UGUIListBase {
  DECLARE_CLASS(UGUIHorzList, UGUIListBase, 0, "GUI")

public:
  UGUIHorzList() {}
  virtual ~UGUIHorzList() { ConditionalDestroy(); }

};

class UGUICircularList : public UGUIListBase {
  DECLARE_CLASS(UGUICircularList, UGUIListBase, 0, "GUI")

public:
  UGUICircularList() {}
  virtual ~UGUICircularList() { ConditionalDestroy(); }

};

class Uzul_ScreenABXY : public UGUIPage {
  DECLARE_CLASS(Uzul_ScreenABXY, UGUIPage, 0, "GUI")

public:
  Uzul_ScreenABXY() {}
  virtual ~Uzul_ScreenABXY() { ConditionalDestroy(); }

};

class UGUIPanel : public UGUIMultiComponent {
  DECLARE_CLASS(UGUIPanel, UGUIMultiComponent, 0, "GUI")

public:
  UGUIPanel() {}
  virtual ~UGUIPanel() { ConditionalDestroy(); }

};

class UGUITabPanel : public UGUIPanel {
  DECLARE_CLASS(UGUITabPanel, UGUIPanel, 0, "GUI")

public:
  UGUITabPanel() {}
  virtual ~UGUITabPanel() { ConditionalDestroy(); }

};

class UGUISplitter : public UGUIPanel {
  DECLARE_CLASS(UGUISplitter, UGUIPanel, 0, "GUI")

public:
  UGUISplitter() {}
  virtual ~UGUISplitter() { ConditionalDestroy(); }

};

class Uzul_MPLobbyPlayer : public UGUIPanel {
  DECLARE_CLASS(Uzul_MPLobbyPlayer, UGUIPanel, 0, "GUI")

public:
  Uzul_MPLobbyPlayer() {}
  virtual ~Uzul_MPLobbyPlayer() { ConditionalDestroy(); }

};

class UGUIListBoxBase : public UGUIMultiComponent {
  DECLARE_CLASS(UGUIListBoxBase, UGUIMultiComponent, 0, "GUI")

public:
  UGUIListBoxBase() {}
  virtual ~UGUIListBoxBase() { ConditionalDestroy(); }

};

class UGUIListBox : public UGUIListBoxBase {
  DECLARE_CLASS(UGUIListBox, UGUIListBoxBase, 0, "GUI")

public:
  UGUIListBox() {}
  virtual ~UGUIListBox() { ConditionalDestroy(); }

};

class UGUIScrollTextBox : public UGUIListBoxBase {
  DECLARE_CLASS(UGUIScrollTextBox, UGUIListBoxBase, 0, "GUI")

public:
  UGUIScrollTextBox() {}
  virtual ~UGUIScrollTextBox() { ConditionalDestroy(); }

};

class UGUIMultiColumnListBox : public UGUIListBoxBase {
  DECLARE_CLASS(UGUIMultiColumnListBox, UGUIListBoxBase, 0, "GUI")

public:
  UGUIMultiColumnListBox() {}
  virtual ~UGUIMultiColumnListBox() { ConditionalDestroy(); }

};

class UGUIScrollBarBase : public UGUIMultiComponent {
  DECLARE_CLASS(UGUIScrollBarBase, UGUIMultiComponent, 0, "GUI")

public:
  UGUIScrollBarBase() {}
  virtual ~UGUIScrollBarBase() { ConditionalDestroy(); }

};

class UGUIVertScrollBar : public UGUIScrollBarBase {
  DECLARE_CLASS(UGUIVertScrollBar, UGUIScrollBarBase, 0, "GUI")

public:
  UGUIVertScrollBar() {}
  virtual ~UGUIVertScrollBar() { ConditionalDestroy(); }

};

class UGUIHorzScrollBar : public UGUIScrollBarBase {
  DECLARE_CLASS(UGUIHorzScrollBar, UGUIScrollBarBase, 0, "GUI")

public:
  UGUIHorzScrollBar() {}
  virtual ~UGUIHorzScrollBar() { ConditionalDestroy(); }

};

class UGUIComboBox : public UGUIMultiComponent {
  DECLARE_CLASS(UGUIComboBox, UGUIMultiComponent, 0, "GUI")

public:
  UGUIComboBox() {}
  virtual ~UGUIComboBox() { ConditionalDestroy(); }

};

class UGUISpinListControl : public UGUIMultiComponent {
  DECLARE_CLASS(UGUISpinListControl, UGUIMultiComponent, 0, "GUI")

public:
  UGUISpinListControl() {}
  virtual ~UGUISpinListControl() { ConditionalDestroy(); }

};

class UGUIMenuOption : public UGUIMultiComponent {
  DECLARE_CLASS(UGUIMenuOption, UGUIMultiComponent, 0, "GUI")

public:
  UGUIMenuOption() {}
  virtual ~UGUIMenuOption() { ConditionalDestroy(); }

};

class UGUINumericEdit : public UGUIMultiComponent {
  DECLARE_CLASS(UGUINumericEdit, UGUIMultiComponent, 0, "GUI")

public:
  UGUINumericEdit() {}
  virtual ~UGUINumericEdit() { ConditionalDestroy(); }

};

class UGUIFloatEdit : public UGUIMultiComponent {
  DECLARE_CLASS(UGUIFloatEdit, UGUIMultiComponent, 0, "GUI")

public:
  UGUIFloatEdit() {}
  virtual ~UGUIFloatEdit() { ConditionalDestroy(); }

};

class UGUITabControl : public UGUIMultiComponent {
  DECLARE_CLASS(UGUITabControl, UGUIMultiComponent, 0, "GUI")

public:
  UGUITabControl() {}
  virtual ~UGUITabControl() { ConditionalDestroy(); }

};

class Uzul_MPLobbyPlayerMarker : public UGUIMultiComponent {
  DECLARE_CLASS(Uzul_MPLobbyPlayerMarker, UGUIMultiComponent, 0, "GUI")

public:
  Uzul_MPLobbyPlayerMarker() {}
  virtual ~Uzul_MPLobbyPlayerMarker() { ConditionalDestroy(); }

};

// The widgets' by-name native tables; their natives come with the widgets.
extern FNativeEntry GGUIUzul_MPLobbyPlayerNatives[];
extern FNativeEntry GGUIUGUIListNatives[];
extern FNativeEntry GGUIUGUIMultiColumnListNatives[];
extern FNativeEntry GGUIUGUIScrollTextNatives[];
extern FNativeEntry GGUIUGUISplitterNatives[];
DECLARE_NATIVE_LOOKUP(GUI, Uzul_MPLobbyPlayer)
DECLARE_NATIVE_LOOKUP(GUI, UGUIList)
DECLARE_NATIVE_LOOKUP(GUI, UGUIMultiColumnList)
DECLARE_NATIVE_LOOKUP(GUI, UGUIScrollText)
DECLARE_NATIVE_LOOKUP(GUI, UGUISplitter)
