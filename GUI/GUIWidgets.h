// The GUI's widget classes (package "GUI"): buttons, images, labels, lists,
// scroll zones and bars, panels, tabs, edit boxes, combo boxes, sliders and
// the game's own pages and lobby panels. Each registers here with its place in
// the class tree; the members and drawing of each widget come with its own
// behaviour. Also the three records that the lists and the game's player
// screen hold. Main thread only.
#pragma once

#include <cstring>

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

// Swaps two list records' bytes for the lists' sorts: a string is its
// storage's pointer and counts, which move with it, so nothing is copied or
// allocated.
template <class T>
void ExchangeRecords(T& A, T& B) {
  alignas(T) BYTE Temp[sizeof(T)];
  memcpy(Temp, (void*)&A, sizeof(T));
  memcpy((void*)&A, (void*)&B, sizeof(T));
  memcpy((void*)&B, Temp, sizeof(T));
}

// One player's entry on the game's player screen; script alone sets and reads it.
// Its strings are not cleared on construction: the object system gives the
// record's values.
struct FPlayerInfoStatus {
  INT Status;
  FStringNoInit PlayerName;
  FStringNoInit StatusText;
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
  // EditFlags and EditStateFlags, first declared = most significant bit; the
  // others are script's.
  static constexpr DWORD bMaskText = 0x80000000u;        // EditFlags: every character shown as "#"
  static constexpr DWORD bReadOnly = 0x80000000u;        // EditStateFlags
  static constexpr DWORD bAlwaysShowCaret = 0x40000000u;  // EditStateFlags
  static constexpr DWORD bAllSelected = 0x80000000u;     // SelectFlags

  FStringNoInit TextStr;
  FStringNoInit AllowedCharSet;  // script's
  DWORD EditFlags;
  INT MaxWidth;          // script's
  INT EditScriptWord;    // script's
  INT TextLeftInset;     // pixels between ClientBounds' left and the text
  INT EditScriptWord2;   // script's
  INT TextRightInset;    // pixels kept free right of the text
  INT EditScriptWord3;   // script's
  DWORD EditStateFlags;
  INT CaretPos;          // a character index 0 ... length
  INT FirstVis;          // first character shown; kept by the drawing
  INT EditScriptWord4;   // script's
  INT LastCaretPos;      // the caret of the last layout; script's to write
  INT LastLength;        // the text length at the last draw
  DWORD SelectFlags;
  INT EditScriptData[4];  // script's

  UGUIEditBox() {}
  virtual ~UGUIEditBox() { ConditionalDestroy(); }

  // With a style and visible: the button's draw, then the text scrolled so
  // that the caret stays in view (masked with bMaskText), a pulsing 3-pixel
  // caret or the select-all block, the text clipped to ClientBounds.
  void Draw(UCanvas* Canvas) override;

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
  UMaterial* Image;       // without one nothing is drawn
  FColor ImageColor;
  BYTE ImageStyle;         // 0 tile, 1 stretched, 2 scaled, 3 bound, 4 justified
  BYTE ImageRenderStyle;
  BYTE ImageAlign;         // styles 0 and 1: 1 centred on the corner; style 4: the justification
  INT X1;                  // the source rectangle in texels; -1 unset
  INT Y1;
  INT X2;
  INT Y2;

  UGUIImage() {}
  virtual ~UGUIImage() { ConditionalDestroy(); }

  // When visible and with an image: the component's draw, then the image in
  // its style, colour and render style over the actual rectangle.
  void Draw(UCanvas* Canvas) override;

};

class UGUILabel : public UGUIComponent {
  DECLARE_CLASS(UGUILabel, UGUIComponent, 0, "GUI")

public:
  // LabelFlags, first declared = most significant bit; the others are script's.
  static constexpr DWORD bTransparent = 0x80000000u;
  static constexpr DWORD bMultiLine = 0x40000000u;
  static constexpr DWORD bOverrideTextColor = 0x20000000u;
  static constexpr DWORD bUseClientBounds = 0x10000000u;
  static constexpr DWORD bDrawToFit = 0x08000000u;

  FStringNoInit Caption;
  FStringNoInit PendingCaption;  // swapped in when the running fade-out ends
  BYTE TextAlign;                // 0 left, 1 centre, 2 right
  BYTE VertAlign;
  FColor PendingTextColor;       // swapped in with the caption when its alpha is not 0
  FColor TextColor;
  FColor FocusedTextColor;       // single line, no style, focused
  BYTE TextRenderStyle;
  FStringNoInit TextFont;        // the menu font without a style
  DWORD LabelFlags;
  FLOAT FadeTime;                // seconds of one fade, out or in
  FLOAT FadeEndTime;             // level real time the running fade ends; 0 none
  FColor BackColor;
  INT ForcedState;               // 0 to 4: the state drawn; else MenuState

  UGUILabel() {}
  virtual ~UGUILabel() { ConditionalDestroy(); }

  // When visible: the component's draw, then in the font of its style or
  // menu font the background, a step of the fade and the caption (fitted,
  // single line or wrapped). A missing font ends the drawing there.
  void Draw(UCanvas* Canvas) override;

};

class UGUIVertScrollZone : public UGUIComponent {
  DECLARE_CLASS(UGUIVertScrollZone, UGUIComponent, 0, "GUI")

public:
  INT ZoneScriptData[2];  // script's

  UGUIVertScrollZone() {}
  virtual ~UGUIVertScrollZone() { ConditionalDestroy(); }

  // With a style, visible and larger than 1 pixel each way: the component's
  // draw and the style's background.
  void Draw(UCanvas* Canvas) override;

};

class UGUIHorzScrollZone : public UGUIComponent {
  DECLARE_CLASS(UGUIHorzScrollZone, UGUIComponent, 0, "GUI")

public:
  INT ZoneScriptData[2];  // script's

  UGUIHorzScrollZone() {}
  virtual ~UGUIHorzScrollZone() { ConditionalDestroy(); }

  // With a style and visible: the component's draw and the style's
  // background, at any size.
  void Draw(UCanvas* Canvas) override;

};

class UGUISlider : public UGUIComponent {
  DECLARE_CLASS(UGUISlider, UGUIComponent, 0, "GUI")

public:
  FLOAT MinValue;  // both 0: not drawn
  FLOAT MaxValue;
  FStringNoInit SliderScriptText;  // script's
  FLOAT Value;
  INT SliderScriptWord;            // script's
  UGUIStyles* CaptionStyle;        // the caption below; null none
  INT SliderScriptWord2;           // script's
  FScriptDelegate OnDrawCaption;   // the caption's text

  UGUISlider() {}
  virtual ~UGUISlider() { ConditionalDestroy(); }

  // The track, the thumb at the value's fraction (not clamped) and the
  // caption below in CaptionStyle.
  void Draw(UCanvas* Canvas) override;
  // OnDrawCaption's answer; unbound, the slider's own OnDrawCaption's.
  FString delegateOnDrawCaption();

};

class UGUIProgressBar : public UGUIComponent {
  DECLARE_CLASS(UGUIProgressBar, UGUIComponent, 0, "GUI")

public:
  // BarFlags, first declared = most significant bit; the first and the
  // others after bShowValue are script's.
  static constexpr DWORD bBarScriptFlag = 0x80000000u;
  static constexpr DWORD bShowHigh = 0x40000000u;
  static constexpr DWORD bShowValue = 0x20000000u;

  UMaterial* BarBack;   // the empty bar, stretched
  UMaterial* BarTop;    // the fill, stretched
  FColor BarColor;
  FLOAT Low;
  FLOAT High;
  FLOAT Value;
  FLOAT CaptionWidth;   // below 1 a share of the width, else pixels; 0 or less none
  BYTE CaptionAlign;
  BYTE ValueRightAlign;
  FStringNoInit Caption;
  FStringNoInit FontName;            // the caption's menu font
  FStringNoInit BarScriptText;       // script's
  FLOAT GraphicMargin;  // taken off the bar, half each side, when it is wider
  FLOAT ValueRightWidth;  // below 1 a share of the remaining width, else pixels
  DWORD BarFlags;

  UGUIProgressBar() {}
  virtual ~UGUIProgressBar() { ConditionalDestroy(); }

  // The caption at the left, the value at the right and between them the bar
  // with its fill at Value / High.
  void Draw(UCanvas* Canvas) override;

};

class UGUITitleBar : public UGUIComponent {
  DECLARE_CLASS(UGUITitleBar, UGUIComponent, 0, "GUI")

public:
  // TitleFlags, first declared = most significant bit; the others are script's.
  static constexpr DWORD bDockTopOnly = 0x80000000u;
  static constexpr DWORD bSizeToText = 0x40000000u;

  FStringNoInit Caption;
  BYTE TextAlign;
  UGUIComponent* DockedTo;  // placed against the bar; may be null
  DWORD TitleFlags;

  UGUITitleBar() {}
  virtual ~UGUITitleBar() { ConditionalDestroy(); }

  // With a style: the height from the text with bSizeToText, the component's
  // pre-draw, then DockedTo placed just below the bar.
  void PreDraw(UCanvas* Canvas) override;
  // With a style: the normal look's box and the title in the hover look.
  void Draw(UCanvas* Canvas) override;

};

class UGUIMultiColumnListHeader : public UGUIComponent {
  DECLARE_CLASS(UGUIMultiColumnListHeader, UGUIComponent, 0, "GUI")

public:
  class UGUIMultiColumnList* OwnerList;
  INT DragColumn;     // the column whose edge is dragged; -1 none
  INT PressedColumn;  // the column whose heading was clicked last; -1 none

  UGUIMultiColumnListHeader() {}
  virtual ~UGUIMultiColumnListHeader() { ConditionalDestroy(); }

  // The component's pre-draw, then LayoutHeight 1.2 times the height of "A".
  void PreDraw(UCanvas* Canvas) override;
  // The headings as cells (the sorted one focused, the pressed one pressed),
  // and the rest of the row over a visible scroll bar's column.
  void Draw(UCanvas* Canvas) override;
  // An edge within 2 pixels starts a drag; a click inside a heading (5 pixels
  // from its edges, on a column wider than 10) changes the sort.
  UBOOL MousePressed(UBOOL IsRepeat) override;
  UBOOL MouseReleased() override;
  // While pressed on an edge: the dragged column's width follows the pointer.
  UBOOL MouseMove(INT XDelta, INT YDelta) override;
  // The resizing pointer (CursorIndex 5) near a column's right edge.
  UBOOL MouseHover() override;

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

  // The selection behind a slot: a tile of the controller's white material in
  // SelectionColor, or SelectionImage stretched (under SelectionColor when
  // bTintImage, else under the canvas's colour as it stands).
  void DrawSelection(UCanvas* Canvas, FLOAT X, FLOAT Y, FLOAT W, FLOAT H, UBOOL bTintImage);
  // The item a pointer at Offset pixels from the first slot's edge points at:
  // FirstVisible + floor(Offset / Slot). False for a slot size of 0 or less,
  // which selects nothing.
  UBOOL ItemAtOffset(FLOAT Offset, INT Slot, INT& Item) const;
  // Draws the row or column's slot Item through the delegates or DrawItem,
  // with the selection and menu state the caller gives; the list's own state
  // comes back afterwards.
  void DrawSlot(UCanvas* Canvas, INT Item, FLOAT X, FLOAT Y, FLOAT W, FLOAT H, UBOOL bSelected,
                UBOOL bSelectionBehind, UBOOL bTintImage, BYTE ItemState);

  // Process the item delegates by name; callers call them only when bound.
  void delegateOnDrawItem(UCanvas* Canvas, INT Item, FLOAT X, FLOAT Y, FLOAT W, FLOAT H, UBOOL bSelected);
  void delegateOnPostDrawItem(UCanvas* Canvas, INT Item, FLOAT X, FLOAT Y, FLOAT W, FLOAT H, UBOOL bSelected);

};

class UGUIVertList : public UGUIListBase {
  DECLARE_CLASS(UGUIVertList, UGUIListBase, 0, "GUI")

public:
  UGUIVertList() {}
  virtual ~UGUIVertList() { ConditionalDestroy(); }

  // The component's pre-draw, then SlotHeight from the height of "WQ,2" in
  // the state's font and VisibleCount from the client height (0 for a
  // SlotHeight of 0). Without a style, font or canvas the last values stay.
  void PreDraw(UCanvas* Canvas) override;
  // The background, the pointer's selection (with the menu rumble when it
  // moves onto another item), the whole-list OnDrawItem and the visible
  // slots from FirstVisible.
  void Draw(UCanvas* Canvas) override;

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
struct UGUISlider_eventOnDrawCaption_Parms {
  FString ReturnValue;
};
struct UGUIList_eventCompareItem_Parms {
  FGUIListElem A;
  FGUIListElem B;
  INT ReturnValue;
};

class UGUIScrollText : public UGUIList {
  DECLARE_CLASS(UGUIScrollText, UGUIList, 0, "GUI")

public:
  // ScrollTextFlags, first declared = most significant bit; the others are
  // script's.
  static constexpr DWORD bRewrap = 0x80000000u;     // wrap the whole text before the next draw
  static constexpr DWORD bRevealAll = 0x40000000u;  // every line at once
  // RevealFlags: the first three are script's.
  static constexpr DWORD bRevealScript1 = 0x80000000u;
  static constexpr DWORD bRevealScript2 = 0x40000000u;
  static constexpr DWORD bRevealScript3 = 0x20000000u;
  static constexpr DWORD bNoRevealCursor = 0x10000000u;  // no block after the revealed text

  FStringNoInit FullText;
  FStringNoInit LineBreak;  // its first character forces a break; the whole string joins appended text
  INT RevealLine;           // -1 without lines
  INT RevealChars;
  INT WrapWidth;            // the width the lines were last wrapped for
  INT TextScriptWord;       // script's
  DWORD ScrollTextFlags;
  INT LineLimit;            // 0 or less: no limit
  FStringNoInit PendingText;  // appended by the next pre-draw
  FStringNoInit TextScriptString;  // script's
  DWORD RevealFlags;

  UGUIScrollText() {}
  virtual ~UGUIScrollText() { ConditionalDestroy(); }

  // The vertical list's measure, then the wrap (new text or width) and the
  // pending text appended, the view kept at the bottom when it was there.
  void PreDraw(UCanvas* Canvas) override;
  // Every line (bRevealAll) or the lines up to the one being revealed.
  void Draw(UCanvas* Canvas) override;
  // A line, or the revealed part of the line being revealed with the block
  // cursor after it.
  void DrawItem(UCanvas* Canvas, INT Item, FLOAT X, FLOAT Y, FLOAT W, FLOAT H) override;
  // The word under the pointer, measured from the client's left edge; empty
  // over a space or outside the text.
  FString GetWordUnderCursor();

  DECLARE_FUNCTION(execGetWordUnderCursor);

};

class UGUIMultiColumnList : public UGUIVertList {
  DECLARE_CLASS(UGUIMultiColumnList, UGUIVertList, 0, "GUI")

public:
  // MultiColumnFlags, first declared = most significant bit.
  static constexpr DWORD bDescending = 0x80000000u;
  static constexpr DWORD bSortScriptFlag = 0x40000000u;  // script's
  static constexpr DWORD bColumnsReady = 0x20000000u;    // script set the columns up
  static constexpr INT MaxColumns = 8;

  TArrayNoInit<FMultiColumnSortData> SortSlots;  // display order
  TArrayNoInit<INT> SlotOfItem;                  // each item's slot
  FStringNoInit Headings[MaxColumns];
  TArrayNoInit<FLOAT> ColumnSizes;  // pixels; its length is the number of columns
  TArrayNoInit<FLOAT> ColumnScriptSizes;  // script's
  INT ColumnScriptWord;                   // script's
  INT SortedColumn;                       // -1: never sorted
  INT ColumnScriptWords[2];               // script's
  TArrayNoInit<INT> ColumnScriptList;     // script's
  DWORD MultiColumnFlags;

  UGUIMultiColumnList() {}
  virtual ~UGUIMultiColumnList() { ConditionalDestroy(); }

  // A slot for the item appended last (its index the number of slots).
  void AddedItem();
  // Item's key again from GetSortString, left where it is.
  void UpdatedItem(INT Item);
  // Every slot back to item order with its key rebuilt.
  void ChangeSortOrder();
  // The slots ordered by key (descending with bDescending), SlotOfItem
  // rebuilt; nothing with SortedColumn -1.
  void SortList();
  // The sort string of item Item (script's) followed by Item in decimal.
  FString SortKey(INT Item);

  FString eventGetSortString(INT Item);
  void eventOnSortChanged();
  void eventOnColumnSized(INT Column);
  void eventInitializeColumns(UCanvas* Canvas);

  DECLARE_FUNCTION(execUpdatedItem);
  DECLARE_FUNCTION(execAddedItem);
  DECLARE_FUNCTION(execChangeSortOrder);
  DECLARE_FUNCTION(execSortList);

};

class UGUIHorzList : public UGUIListBase {
  DECLARE_CLASS(UGUIHorzList, UGUIListBase, 0, "GUI")

public:
  UGUIHorzList() {}
  virtual ~UGUIHorzList() { ConditionalDestroy(); }

  // VisibleCount from the client width (0 for a SlotWidth of 0), the item
  // under the pointer highlighted, the slots drawn in a row. Nothing without
  // items.
  void Draw(UCanvas* Canvas) override;

};

class UGUICircularList : public UGUIListBase {
  DECLARE_CLASS(UGUICircularList, UGUIListBase, 0, "GUI")

public:
  // CircularFlags, first declared = most significant bit; the others are
  // script's.
  static constexpr DWORD bCentreItems = 0x80000000u;  // the row centred in the width
  static constexpr DWORD bSpreadItems = 0x40000000u;  // the spare width shared between the slots

  DWORD CircularFlags;
  INT FixedCount;  // above 0: the number of slots; else as many SlotWidth slots as fit

  UGUICircularList() {}
  virtual ~UGUICircularList() { ConditionalDestroy(); }

  // The row of VisibleCount slots, items wrapping around from FirstVisible,
  // centred and spread as the flags say. Nothing without items.
  void Draw(UCanvas* Canvas) override;

};

class Uzul_ScreenABXY : public UGUIPage {
  DECLARE_CLASS(Uzul_ScreenABXY, UGUIPage, 0, "GUI")

public:
  // Script alone reads and writes these; the native side keeps their order
  // and widths and releases them.
  TArrayNoInit<UGUILabel*> StatusLabels;
  FPlayerInfoStatus PlayerStatus[4];
  FStringNoInit ScreenTexts[43];
  TArrayNoInit<FString> ScreenTextListA;
  TArrayNoInit<FString> ScreenTextListB;
  TArrayNoInit<FString> ScreenTextListC;

  Uzul_ScreenABXY() {}
  virtual ~Uzul_ScreenABXY() { ConditionalDestroy(); }

};

class UGUIPanel : public UGUIMultiComponent {
  DECLARE_CLASS(UGUIPanel, UGUIMultiComponent, 0, "GUI")

public:
  UMaterial* PanelBackground;  // drawn scaled over the panel; may be null
  INT PanelScriptWord;         // script's

  UGUIPanel() {}
  virtual ~UGUIPanel() { ConditionalDestroy(); }

  // With an owner and visible: the background, then the multi-component's draw.
  void Draw(UCanvas* Canvas) override;
  // The component's own test: a panel is hit wherever its rectangle is.
  UBOOL PerformHitTest(INT MouseX, INT MouseY) override;

};

class UGUITabPanel : public UGUIPanel {
  DECLARE_CLASS(UGUITabPanel, UGUIPanel, 0, "GUI")

public:
  // TabPanelFlags, first declared = most significant bit; the others are script's.
  static constexpr DWORD bFillHeight = 0x80000000u;

  DWORD TabPanelFlags;
  INT TabPanelScriptWord;  // script's

  UGUITabPanel() {}
  virtual ~UGUITabPanel() { ConditionalDestroy(); }

  // With bFillHeight the height reaches the layout parent's bottom (or the
  // canvas clip's), then the multi-component's pre-draw.
  void PreDraw(UCanvas* Canvas) override;

};

class UGUISplitter : public UGUIPanel {
  DECLARE_CLASS(UGUISplitter, UGUIPanel, 0, "GUI")

public:
  // SplitterFlags, first declared = most significant bit; the others are script's.
  static constexpr DWORD bFixedSplitter = 0x80000000u;
  static constexpr DWORD bDrawSplitter = 0x40000000u;

  BYTE SplitOrientation;  // 0 first above second, 1 first left of second
  FLOAT SplitPosition;    // 0 ... 1 of the travel the bar leaves
  DWORD SplitterFlags;
  FLOAT SplitAreaSize;    // the bar's thickness in pixels
  FStringNoInit SplitterScriptTextA;  // script's
  FStringNoInit SplitterScriptTextB;  // script's
  INT SplitterScriptWords[2];         // script's
  FLOAT MinPosition;  // a drag's range, when both are above 0
  FLOAT MaxPosition;

  UGUISplitter() {}
  virtual ~UGUISplitter() { ConditionalDestroy(); }

  // The multi-component's pre-draw, then the panels re-placed.
  void PreDraw(UCanvas* Canvas) override;
  // With a style and visible: the panels without the style's box, then with
  // bDrawSplitter the bar in the style.
  void Draw(UCanvas* Canvas) override;
  // Moves the bar while pressed; always false.
  UBOOL MouseMove(INT XDelta, INT YDelta) override;
  // A press on a movable bar starts a drag (captures the pointer).
  UBOOL MousePressed(UBOOL IsRepeat) override;
  UBOOL MouseReleased() override;
  // The resize pointer over a movable bar; always false.
  UBOOL MouseHover() override;
  // The first two controls split the splitter's rectangle at SplitPosition.
  void SplitterUpdatePositions();
  // The bar's rectangle on the canvas; false for an orientation other than 0, 1.
  UBOOL SplitBarRect(FLOAT& X, FLOAT& Y, FLOAT& W, FLOAT& H);

  DECLARE_FUNCTION(execSplitterUpdatePositions);

};

class Uzul_MPLobbyPlayer : public UGUIPanel {
  DECLARE_CLASS(Uzul_MPLobbyPlayer, UGUIPanel, 0, "GUI")

public:
  FStringNoInit LobbyPlayerText;  // script's

  Uzul_MPLobbyPlayer() {}
  virtual ~Uzul_MPLobbyPlayer() { ConditionalDestroy(); }

  // Places Marker just outside corner 0 to 3 of the panel (its top first,
  // then its left); any other corner or a null marker changes nothing.
  void BindMarker(UGUIComponent* Marker, INT Corner);

  DECLARE_FUNCTION(execBindMarker);

};

class UGUIListBoxBase : public UGUIMultiComponent {
  DECLARE_CLASS(UGUIListBoxBase, UGUIMultiComponent, 0, "GUI")

public:
  // BoxFlags, first declared = most significant bit; the others are script's.
  static constexpr DWORD bBoxScriptFlag = 0x80000000u;  // script's
  static constexpr DWORD bHideScrollBar = 0x40000000u;  // never show the bar

  UGUIComponent* BoxScrollBar;
  class UGUIListBase* BoxList;
  DWORD BoxFlags;

  UGUIListBoxBase() {}
  virtual ~UGUIListBoxBase() { ConditionalDestroy(); }

  // When visible: the bar shown only while the list holds more than it shows
  // (as last measured), the list beside it filling the rest, then the
  // multi-component's pre-draw over both.
  void PreDraw(UCanvas* Canvas) override;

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
  class UGUIMultiColumnListHeader* HeaderBar;
  class UGUIMultiColumnList* ColumnList;  // the same list as BoxList
  FStringNoInit BoxScriptText;  // script's

  UGUIMultiColumnListBox() {}
  virtual ~UGUIMultiColumnListBox() { ConditionalDestroy(); }

  // The list box's layout with the header above the list and bar; the
  // columns set up by script until ready and whenever the bar comes or goes.
  void PreDraw(UCanvas* Canvas) override;

};

class UGUIScrollBarBase : public UGUIMultiComponent {
  DECLARE_CLASS(UGUIScrollBarBase, UGUIMultiComponent, 0, "GUI")

public:
  class UGUIListBase* List;  // the list the bar scrolls; without it nothing is laid out

  UGUIScrollBarBase() {}
  virtual ~UGUIScrollBarBase() { ConditionalDestroy(); }

};

class UGUIVertScrollBar : public UGUIScrollBarBase {
  DECLARE_CLASS(UGUIVertScrollBar, UGUIScrollBarBase, 0, "GUI")

public:
  static constexpr FLOAT GripMinimum = 12.f;  // the shortest grip, in pixels

  UGUIComponent* ScrollZone;
  UGUIComponent* UpButton;
  UGUIComponent* DownButton;
  UGUIComponent* GripButton;
  FLOAT GripPos;   // 0 (top) to 1 along the grip's free travel; set by script
  FLOAT GripSize;  // the grip's length in pixels
  INT BarScriptWord;  // script's

  UGUIVertScrollBar() {}
  virtual ~UGUIVertScrollBar() { ConditionalDestroy(); }

  // The multi-component's pre-draw, then (visible, with a list of items) the
  // zone between two square buttons, the grip sized from the list's share in
  // view (at least GripMinimum) and placed at GripPos, the children laid out
  // again.
  void PreDraw(UCanvas* Canvas) override;

};

class UGUIHorzScrollBar : public UGUIScrollBarBase {
  DECLARE_CLASS(UGUIHorzScrollBar, UGUIScrollBarBase, 0, "GUI")

public:
  UGUIComponent* ScrollZone;
  UGUIComponent* LeftButton;
  UGUIComponent* RightButton;
  UGUIComponent* GripButton;
  FLOAT GripPos;   // 0 (left) to 1
  FLOAT GripSize;

  UGUIHorzScrollBar() {}
  virtual ~UGUIHorzScrollBar() { ConditionalDestroy(); }

  // The vertical bar's layout with the axes exchanged.
  void PreDraw(UCanvas* Canvas) override;

};

class UGUIComboBox : public UGUIMultiComponent {
  DECLARE_CLASS(UGUIComboBox, UGUIMultiComponent, 0, "GUI")

public:
  UGUIEditBox* Edit;
  UGUIComponent* ShowListButton;
  UGUIComponent* ListBox;
  class UGUIList* ComboList;  // its items and slot height size the drop-down
  INT MaxVisibleItems;        // negative: 8 rows
  INT ComboScriptWords[2];    // script's
  FStringNoInit ComboScriptText;  // script's

  UGUIComboBox() {}
  virtual ~UGUIComboBox() { ConditionalDestroy(); }

  // The edit box and its square list button across the box, the drop-down
  // below it or, without room, above it.
  void PreDraw(UCanvas* Canvas) override;

};

class UGUISpinListControl : public UGUIMultiComponent {
  DECLARE_CLASS(UGUISpinListControl, UGUIMultiComponent, 0, "GUI")

public:
  UGUIComponent* SpinList;
  UGUIComponent* LeftButton;
  UGUIComponent* RightButton;
  TArrayNoInit<FGUIListElem> SpinItems;  // script's
  INT SpinScriptWords[2];                // script's

  UGUISpinListControl() {}
  virtual ~UGUISpinListControl() { ConditionalDestroy(); }

  // Two square buttons at the ends and the list between them.
  void PreDraw(UCanvas* Canvas) override;

};

class UGUIMenuOption : public UGUIMultiComponent {
  DECLARE_CLASS(UGUIMenuOption, UGUIMultiComponent, 0, "GUI")

public:
  // OptionFlags and OptionLayoutFlags, first declared = most significant bit;
  // the others are script's.
  static constexpr DWORD bFlipped = 0x80000000u;         // OptionFlags
  static constexpr DWORD bSquare = 0x80000000u;          // OptionLayoutFlags
  static constexpr DWORD bVerticalLayout = 0x40000000u;  // OptionLayoutFlags

  FStringNoInit OptionScriptTexts[5];  // script's
  INT OptionScriptWords[2];            // script's
  FLOAT CaptionWidth;     // the label's share (width, or height laid out vertically)
  FLOAT ComponentWidth;   // the control's share of the width; negative: what the label leaves
  DWORD OptionFlags;
  BYTE OptionScriptByte;  // script's
  BYTE ComponentJustification;  // 0 against the label, else against the far edge
  DWORD OptionLayoutFlags;
  UGUILabel* CaptionLabel;
  UGUIComponent* OptionControl;

  UGUIMenuOption() {}
  virtual ~UGUIMenuOption() { ConditionalDestroy(); }

  // The label and the control side by side (or the label above), then their
  // pre-draw again with their new dimensions.
  void PreDraw(UCanvas* Canvas) override;

};

class UGUINumericEdit : public UGUIMultiComponent {
  DECLARE_CLASS(UGUINumericEdit, UGUIMultiComponent, 0, "GUI")

public:
  // FieldFlags, first declared = most significant bit; the others are script's.
  static constexpr DWORD bButtonsOnLeft = 0x80000000u;

  UGUIEditBox* EditBox;
  UGUIComponent* TopButton;
  UGUIComponent* BottomButton;
  FStringNoInit FieldScriptText;  // script's
  DWORD FieldFlags;
  INT FieldScriptWords[3];        // script's

  UGUINumericEdit() {}
  virtual ~UGUINumericEdit() { ConditionalDestroy(); }

  // Lays out the edit box and the two stacked half-height spinner buttons
  // (at the right end, or the left with bButtonsOnLeft), then draws them.
  void Draw(UCanvas* Canvas) override;

};

class UGUIFloatEdit : public UGUIMultiComponent {
  DECLARE_CLASS(UGUIFloatEdit, UGUIMultiComponent, 0, "GUI")

public:
  // FieldFlags, first declared = most significant bit; the others are script's.
  static constexpr DWORD bButtonsOnLeft = 0x80000000u;

  UGUIEditBox* EditBox;
  UGUIComponent* TopButton;
  UGUIComponent* BottomButton;
  FStringNoInit FieldScriptText;  // script's
  DWORD FieldFlags;
  INT FieldScriptWords[3];        // script's

  UGUIFloatEdit() {}
  virtual ~UGUIFloatEdit() { ConditionalDestroy(); }

  // Lays out the edit box and the two stacked half-height spinner buttons
  // (at the right end, or the left with bButtonsOnLeft), then draws them.
  void Draw(UCanvas* Canvas) override;

};

class UGUITabControl : public UGUIMultiComponent {
  DECLARE_CLASS(UGUITabControl, UGUIMultiComponent, 0, "GUI")

public:
  // TabControlFlags and TabRowFlags, first declared = most significant bit;
  // the others are script's.
  static constexpr DWORD bDockPanels = 0x80000000u;  // TabControlFlags
  static constexpr DWORD bFillRows = 0x80000000u;    // TabRowFlags

  DWORD TabControlFlags;
  TArrayNoInit<UGUITabButton*> TabStack;  // display order; no nulls, each with a style
  UGUITabButton* ActiveTab;
  FStringNoInit TabScriptText;            // script's
  UGUIStyles* BackgroundStyle;            // the background; its offsets frame the rows
  UMaterial* BackgroundImage;
  FLOAT TabHeight;                        // pixels; below 1 a share of the viewport height
  DWORD TabRowFlags;

  UGUITabControl() {}
  virtual ~UGUITabControl() { ConditionalDestroy(); }

  // Flows the tabs into rows that fit the width (3 pixels overlap), sizes
  // the control to them and docks the active panel below.
  void PreDraw(UCanvas* Canvas) override;
  // The background, the other tabs, the active tab (pressed or focused) and
  // its panel; neither base draw runs.
  void Draw(UCanvas* Canvas) override;
  UGUIComponent* UnderCursor(FLOAT MouseX, FLOAT MouseY) override;
  UBOOL SpecialHit() override;
  // Offered to each tab in order first, then the multi-component's.
  UBOOL MousePressed(UBOOL IsRepeat) override;
  UBOOL MouseReleased() override;

};

class Uzul_MPLobbyPlayerMarker : public UGUIMultiComponent {
  DECLARE_CLASS(Uzul_MPLobbyPlayerMarker, UGUIMultiComponent, 0, "GUI")

public:
  FStringNoInit MarkerText;  // script's

  Uzul_MPLobbyPlayerMarker() {}
  virtual ~Uzul_MPLobbyPlayerMarker() { ConditionalDestroy(); }

};

// The order of the multi-column sort in progress: +1 ascending, -1
// descending; set by every sort that runs.
extern INT MLSortOrder;
// The width in pixels of the first viewport of the controller's client; 0
// when the controller, its master, the client or the viewport is missing.
FLOAT GetViewportX(UGUIController* Controller);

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
