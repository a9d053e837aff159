// Widgets for kit windows and controls, kept in step with the core's model,
// and the callbacks through which a person's input reaches the core.
#include "kit/motif/mbackend.h"

#include <Xm/BulletinB.h>
#include <Xm/CascadeB.h>
#include <Xm/ComboBox.h>
#include <Xm/DialogS.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/SeparatoG.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>
#include <X11/IntrinsicP.h>

#include <cstdint>
#include <cstring>

namespace kitmotif {

namespace {

// Callbacks carry the window's handle, not its pointer. Each call looks the window up again
// through Of, so a callback whose window kitcore::Get no longer finds does nothing.
XtPointer Tag(const Win* w) { return reinterpret_cast<XtPointer>(static_cast<intptr_t>(w->handle)); }

Win* Of(XtPointer client) {
    return kitcore::Get(reinterpret_cast<WINDOW>(reinterpret_cast<intptr_t>(client)));
}

Peer* PeerOf(Win* w) { return w ? static_cast<Peer*>(w->peer) : nullptr; }

// The caller owns the returned string and frees it with XmStringFree.
XmString Xms(const std::string& s) {
    return XmStringCreateLtoR(const_cast<char*>(s.c_str()), const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
}

// Gives an empty string for a null XmString or when no text can be taken out. The text that Motif
// hands back is freed here.
std::string FromXms(XmString xms) {
    char* text = nullptr;
    std::string out;
    if (xms && XmStringGetLtoR(xms, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &text) && text) {
        out = text;
        XtFree(text);
    }
    return out;
}

// ---------------------------------------------------------------- callbacks

void ToggleChanged(Widget wdg, XtPointer client, XtPointer) {
    Win* w = Of(client);
    if (!w)
        return;
    // A check box or radio button changes only when the program says so:
    // undo what the widget did by itself, then report the click.
    XmToggleButtonSetState(wdg, w->checked ? True : False, False);
    // UserClick flips the toggle with notify on to reach this callback. Setting the state back
    // above passes notify off, so it does not call this callback again.
    if (!M().guard)
        kitcore::UserClicked(w);
}

void ButtonActivated(Widget, XtPointer client, XtPointer) {
    Win* w = Of(client);
    if (w && !M().guard)
        kitcore::UserClicked(w);
}

// A password field's widget holds only asterisks, and its real text is w->title. This verify step
// applies the edit to the real text and keeps the result for TextChanged. It then turns the
// inserted characters into '*' before the widget stores them. Edits made by the program, under
// guard, and fields without a password return at once.
void TextVerify(Widget, XtPointer client, XtPointer call) {
    Win* w = Of(client);
    Peer* p = PeerOf(w);
    if (!p || !w->IsPassword() || M().guard)
        return;
    auto* cbs = static_cast<XmTextVerifyCallbackStruct*>(call);
    std::string real = w->title;
    // The edit range is clamped into the real text, with end never before start. For title "abc",
    // start 1, end 2 and inserted "x", the pending text becomes "axc".
    long start = std::max<long>(0, std::min<long>(cbs->startPos, static_cast<long>(real.size())));
    long end = std::max<long>(start, std::min<long>(cbs->endPos, static_cast<long>(real.size())));
    std::string inserted;
    if (cbs->text && cbs->text->ptr && cbs->text->length > 0)
        inserted.assign(cbs->text->ptr, static_cast<size_t>(cbs->text->length));
    real.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), inserted);
    p->pendingReal = real;
    p->pendingValid = true;
    for (int i = 0; cbs->text && cbs->text->ptr && i < cbs->text->length; ++i)
        cbs->text->ptr[i] = '*';
}

void TextChanged(Widget wdg, XtPointer client, XtPointer) {
    Win* w = Of(client);
    Peer* p = PeerOf(w);
    if (!p || M().guard)
        return;
    std::string text;
    if (w->IsPassword()) {
        // Only a change that TextVerify prepared is reported, and clearing the flag makes each
        // verified edit report once.
        if (!p->pendingValid)
            return;
        text = p->pendingReal;
        p->pendingValid = false;
    } else {
        char* s = XmTextFieldGetString(wdg);
        text = s ? s : "";
        XtFree(s);
    }
    if (w->type == WC_LISTEDIT && text == w->title)
        return;     // the combo copied a picked entry: the pick reports itself
    // UserType and UserBackspace set simCaret before they edit, because they move the insertion
    // point only after the edit. Without it, the caret reported would be the one from before their
    // keystroke.
    int caret = p->simCaret >= 0 ? p->simCaret : static_cast<int>(XmTextFieldGetInsertionPosition(wdg));
    p->simCaret = -1;
    kitcore::UserTextChanged(w, text, caret);
}

void TextFocus(Widget, XtPointer client, XtPointer) {
    Win* w = Of(client);
    if (w && !M().guard)
        kitcore::UserFocusMoved(w);
}

// Motif list positions count from 1; this gives the first selected entry counted from 0, or -1
// when nothing is selected, and frees the array Motif allocated.
int SelectedPos(Widget list) {
    int* pos = nullptr;
    int n = 0;
    int out = -1;
    if (XmListGetSelectedPos(list, &pos, &n) && n > 0)
        out = pos[0] - 1;
    if (pos)
        XtFree(reinterpret_cast<char*>(pos));
    return out;
}

void ListSelected(Widget, XtPointer client, XtPointer call) {
    Win* w = Of(client);
    if (!w || M().guard)
        return;
    auto* cbs = static_cast<XmListCallbackStruct*>(call);
    // The 1-based item position becomes the kit's 0-based index. Browse selection reports a single
    // pick, never a double one.
    kitcore::UserListSelected(w, cbs->item_position - 1, false);
}

// The default action, a double click or Return on an entry, reports the same index with the double
// flag set.
void ListDefault(Widget, XtPointer client, XtPointer call) {
    Win* w = Of(client);
    if (!w || M().guard)
        return;
    auto* cbs = static_cast<XmListCallbackStruct*>(call);
    kitcore::UserListSelected(w, cbs->item_position - 1, true);
}

void ComboSelected(Widget, XtPointer client, XtPointer) {
    Win* w = Of(client);
    Peer* p = PeerOf(w);
    if (!p || M().guard)
        return;
    // Only a real change is reported. Picking the entry that is already w->sel, or a pick that
    // leaves nothing selected, sends nothing.
    int pos = SelectedPos(p->list);
    if (pos >= 0 && pos != w->sel)
        kitcore::UserListSelected(w, pos, false);
}

// The client value packs the window handle above 16 bits and the tag in the low 16. The tag is
// sign-extended back: handle 5 and tag -2 pack as 0x5fffe, which unpacks to 5 and -2.
void MenuActivated(Widget, XtPointer client, XtPointer) {
    intptr_t v = reinterpret_cast<intptr_t>(client);
    Win* w = kitcore::Get(reinterpret_cast<WINDOW>(v >> 16));
    if (w)
        kitcore::UserCommand(w, static_cast<MENU_TAG>(static_cast<int16_t>(v & 0xffff)));
}

// Shells are made with XmDO_NOTHING, so the window manager's close only asks the core; the widget
// stays until the core destroys it.
void CloseRequested(Widget, XtPointer client, XtPointer) { kitcore::UserClose(Of(client)); }

void AreaResized(Widget wdg, XtPointer client, XtPointer) {
    Win* w = Of(client);
    Peer* p = PeerOf(w);
    if (!p)
        return;
    Dimension width = 0, height = 0;
    XtVaGetValues(wdg, XmNwidth, &width, XmNheight, &height, nullptr);
    // Geometry stores the new size in lastWidth and lastHeight before it resizes. A resize the
    // program asked for therefore matches here and is not reported a second time.
    if (width == p->lastWidth && height == p->lastHeight)
        return;     // our own move: its E_SIZE went out already
    p->lastWidth = width;
    p->lastHeight = height;
    kitcore::UserResized(w, width, height);
}

void Exposed(Widget, XtPointer client, XEvent* ev, Boolean*) {
    Win* w = Of(client);
    Peer* p = PeerOf(w);
    if (!p || (ev->type != Expose && ev->type != GraphicsExpose))
        return;
    XRectangle r;
    r.x = static_cast<short>(ev->xexpose.x);
    r.y = static_cast<short>(ev->xexpose.y);
    r.width = static_cast<unsigned short>(ev->xexpose.width);
    r.height = static_cast<unsigned short>(ev->xexpose.height);
    // Expose rectangles are gathered into one region. A count of 0 marks the last of a series, and
    // only then does one E_UPDATE go out for the union.
    if (!p->region)
        p->region = XCreateRegion();
    XUnionRectWithRegion(&r, p->region, p->region);
    if (ev->xexpose.count == 0)
        M().DeliverUpdate(w);
}

void MouseInput(Widget, XtPointer client, XEvent* ev, Boolean*) {
    static Time last = 0;
    static long lastWin = 0;
    Win* w = Of(client);
    if (!w || ev->type != ButtonPress)
        return;
    Time t = ev->xbutton.time;
    // The statics are shared by every window. A press counts as a double click only when it is in
    // the same window as the previous press and less than 400 ms after it.
    bool dbl = lastWin == w->handle && t - last < 400;
    // After a double click, last is reset to 0 so a third press starts a new pair. Presses at
    // 1000, 1300 and 1500 ms give one double click, at 1300.
    last = dbl ? 0 : t;
    lastWin = w->handle;
    // Single presses produce no kit event; only E_MOUSE_DBL is sent.
    if (!dbl)
        return;
    EVENT e{};
    e.type = E_MOUSE_DBL;
    e.v.mouse.where.h = static_cast<short>(ev->xbutton.x);
    e.v.mouse.where.v = static_cast<short>(ev->xbutton.y);
    // X numbers buttons from 1, and the kit from 0.
    e.v.mouse.button = static_cast<short>(ev->xbutton.button - 1);
    e.v.mouse.shift = (ev->xbutton.state & ShiftMask) ? TRUE : FALSE;
    e.v.mouse.control = (ev->xbutton.state & ControlMask) ? TRUE : FALSE;
    kitcore::Dispatch(w, e);
}

// Arguments for widgets placed at a fixed spot.
void Place(Widget wdg, const RCT& r) {
    // Width and height are kept at least 1, so an empty or inverted rectangle still gives a valid
    // Dimension.
    XtVaSetValues(wdg, XmNx, static_cast<Position>(r.left), XmNy, static_cast<Position>(r.top),
                  XmNwidth, static_cast<Dimension>(std::max(1, r.right - r.left)),
                  XmNheight, static_cast<Dimension>(std::max(1, r.bottom - r.top)), nullptr);
}

void WatchDrawing(Win* w, Widget area) {
    // Exposure, button presses and resizes of a drawing area all reach the window through its
    // handle tag.
    XtAddEventHandler(area, ExposureMask, False, Exposed, Tag(w));
    XtAddEventHandler(area, ButtonPressMask, False, MouseInput, Tag(w));
    XtAddCallback(area, XmNresizeCallback, AreaResized, Tag(w));
}

} // namespace

void MotifBackend::SetLabel(Widget wdg, const std::string& text) {
    XmString s = Xms(text);
    // The compound string is only needed for the call and is freed straight after.
    XtVaSetValues(wdg, XmNlabelString, s, nullptr);
    XmStringFree(s);
}

// ---------------------------------------------------------------- creation

void MotifBackend::MakeMenuBar(Win* w, Peer* p, Widget parent) {
    Arg args[4];
    int n = 0;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM); ++n;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); ++n;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM); ++n;
    // The bar is attached to the form's top, left and right, and the drawing area is attached
    // below it in MakeShell.
    p->menubar = XmCreateMenuBar(parent, const_cast<char*>("menubar"), args, n);
    Widget pulldown = nullptr;
    for (auto& m : w->menu) {
        // The menu list is flat. An entry with menu < 0 opens a new pulldown under a cascade
        // button, and the entries after it fill that pulldown until the next such entry.
        if (m.menu < 0) {
            pulldown = XmCreatePulldownMenu(p->menubar, const_cast<char*>("pulldown"), nullptr, 0);
            XmString s = Xms(m.title);
            Widget cascade = XtVaCreateManagedWidget("cascade", xmCascadeButtonWidgetClass, p->menubar,
                                                     XmNsubMenuId, pulldown, XmNlabelString, s, nullptr);
            XmStringFree(s);
            XtSetSensitive(cascade, m.enabled);
            // Cascades are kept by tag as well, so MenuChanged can grey or rename a whole menu.
            p->menuItems[m.tag] = cascade;
            continue;
        }
        // Entries before the first menu heading have no pulldown to go in and are skipped.
        if (!pulldown)
            continue;
        // Separators get no entry in menuItems, so their tags cannot be looked up.
        if (m.separator) {
            XtVaCreateManagedWidget("separator", xmSeparatorGadgetClass, pulldown, nullptr);
            continue;
        }
        XmString s = Xms(m.title);
        Widget item = XtVaCreateManagedWidget("item", xmPushButtonGadgetClass, pulldown,
                                              XmNlabelString, s, nullptr);
        XmStringFree(s);
        XtSetSensitive(item, m.enabled);
        // The handle and tag share one pointer-sized value, which MenuActivated splits again.
        intptr_t packed = (static_cast<intptr_t>(w->handle) << 16) | (static_cast<uint16_t>(m.tag));
        XtAddCallback(item, XmNactivateCallback, MenuActivated, reinterpret_cast<XtPointer>(packed));
        p->menuItems[m.tag] = item;
    }
    XtManageChild(p->menubar);
}

// Hidden, unrealized and excepted windows are skipped. Among the rest, the last dialog and the
// last document window in the screen's children list win, and a dialog comes before a window.
Widget MotifBackend::OwnerShell(const Win* except) {
    Widget dialog = nullptr, window = nullptr;
    if (kitcore::Screen()) {
        for (Win* top : kitcore::Screen()->children) {
            Peer* tp = PeerOf(top);
            if (top == except || !tp || !tp->shell || !XtIsRealized(tp->shell) || !top->visible)
                continue;
            if (top->type == W_MODAL)
                dialog = tp->shell;
            else if (top->type == W_DOC)
                window = tp->shell;
        }
    }
    return dialog ? dialog : (window ? window : appShell_);
}

void MotifBackend::MakeShell(Win* w, Peer* p) {
    short width = static_cast<short>(w->rect.right - w->rect.left);
    short height = static_cast<short>(w->rect.bottom - w->rect.top);
    bool bar = w->type == W_DOC && !w->menu.empty();
    WidgetClass cls = w->type == W_MODAL ? xmDialogShellWidgetClass : topLevelShellWidgetClass;
    // The shell's y is raised by the menu bar's height, so the drawing area below the bar starts
    // at rect.top. With rect.top 100 and a bar 30 high, the shell goes to y=70.
    p->shell = XtVaCreatePopupShell("window", cls, appShell_,
                                    XmNtitle, w->title.c_str(), XmNiconName, w->title.c_str(),
                                    XmNx, static_cast<Position>(w->rect.left),
                                    XmNy, static_cast<Position>(w->rect.top - (bar ? menuHeight_ : 0)),
                                    XmNdeleteResponse, XmDO_NOTHING, XmNallowShellResize, True,
                                    XmNmappedWhenManaged, True, nullptr);
    // A dialog stays above the window it belongs to: a click on that window
    // must not bury it (the application shell is never shown).
    if (w->type == W_MODAL)
        XtVaSetValues(p->shell, XmNtransientFor, OwnerShell(w), nullptr);
    // Closing through the window manager goes to CloseRequested, not to Xt's default.
    Atom del = XmInternAtom(dpy_, const_cast<char*>("WM_DELETE_WINDOW"), False);
    XmAddWMProtocolCallback(p->shell, del, CloseRequested, Tag(w));
    if (w->type == W_MODAL) {
        // A dialog's client area is an unmanaged bulletin board of exactly the kit's size that
        // never resizes itself. Visibility manages it to show the dialog. It gets no expose or
        // resize handlers, because only its controls draw.
        p->area = XtVaCreateWidget("dialog", xmBulletinBoardWidgetClass, p->shell,
                                   XmNwidth, static_cast<Dimension>(width),
                                   XmNheight, static_cast<Dimension>(height),
                                   XmNmarginWidth, 0, XmNmarginHeight, 0,
                                   XmNresizePolicy, XmRESIZE_NONE, XmNnoResize, True,
                                   XmNdefaultPosition, False, XmNautoUnmanage, False,
                                   XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL, nullptr);
        // All controls are made first, so the default and cancel buttons already have widgets when
        // the board is told which they are.
        for (Win* c : w->children)
            MakeControl(c, p->area);
        // Return presses the default button, Escape the cancel button.
        for (Win* c : w->children) {
            Peer* cp = PeerOf(c);
            if (c->type != WC_PUSHBUTTON || !cp)
                continue;
            if (c->ctlFlags & CTL_FLAG_DEFAULT)
                XtVaSetValues(p->area, XmNdefaultButton, cp->widget, nullptr);
            if (c->ctlFlags & CTL_FLAG_CANCEL)
                XtVaSetValues(p->area, XmNcancelButton, cp->widget, nullptr);
        }
        return;
    }
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, p->shell, nullptr);
    if (bar)
        MakeMenuBar(w, p, form);
    // The area fills the form, below the bar when there is one and from the form's top otherwise.
    // The shell is realized here but shown only by Visibility.
    p->area = XtVaCreateManagedWidget(
        "area", xmDrawingAreaWidgetClass, form, XmNwidth, static_cast<Dimension>(width),
        XmNheight, static_cast<Dimension>(height), XmNmarginWidth, 0, XmNmarginHeight, 0,
        XmNresizePolicy, XmRESIZE_NONE, XmNtopAttachment, bar ? XmATTACH_WIDGET : XmATTACH_FORM,
        XmNtopWidget, p->menubar, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
        XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    WatchDrawing(w, p->area);
    XtRealizeWidget(p->shell);
}

void MotifBackend::MakeControl(Win* c, Widget parent) {
    // Every control gets a Peer, even one of a type handled by the default branch.
    auto* p = new Peer;
    c->peer = p;
    const RCT& r = c->rect;
    Dimension width = static_cast<Dimension>(std::max(1, r.right - r.left));
    Dimension height = static_cast<Dimension>(std::max(1, r.bottom - r.top));
    Position x = r.left, y = r.top;
    XmString label = Xms(c->title);
    switch (c->type) {
    case WC_PUSHBUTTON:
        // recomputeSize off keeps the kit's size when the label changes.
        p->widget = XtVaCreateWidget("button", xmPushButtonWidgetClass, parent, XmNlabelString, label,
                                     XmNrecomputeSize, False, nullptr);
        XtAddCallback(p->widget, XmNactivateCallback, ButtonActivated, Tag(c));
        break;
    case WC_CHECKBOX:
    case WC_RADIOBUTTON:
        // Both kinds are toggle buttons, differing only in indicator: N_OF_MANY for a check box
        // and ONE_OF_MANY for a radio button. Each starts in the model's checked state.
        p->widget = XtVaCreateWidget(
            c->type == WC_CHECKBOX ? "check" : "radio", xmToggleButtonWidgetClass, parent,
            XmNlabelString, label, XmNrecomputeSize, False, XmNalignment, XmALIGNMENT_BEGINNING,
            XmNindicatorType, c->type == WC_CHECKBOX ? XmN_OF_MANY : XmONE_OF_MANY, XmNset,
            c->checked ? XmSET : XmUNSET, nullptr);
        XtAddCallback(p->widget, XmNvalueChangedCallback, ToggleChanged, Tag(c));
        break;
    case WC_EDIT:
        // An edit field is both the value widget and the text widget. Its verify step masks
        // passwords, its change step reports text, and its focus step reports focus.
        p->widget = p->text = XtVaCreateWidget("edit", xmTextFieldWidgetClass, parent, nullptr);
        XtAddCallback(p->text, XmNmodifyVerifyCallback, TextVerify, Tag(c));
        XtAddCallback(p->text, XmNvalueChangedCallback, TextChanged, Tag(c));
        XtAddCallback(p->text, XmNfocusCallback, TextFocus, Tag(c));
        break;
    case WC_TEXT:
        // A static text draws from its rectangle's edge, as the kit's
        // measures assume: headings line up with what stands under them.
        p->widget = XtVaCreateWidget("text", xmLabelWidgetClass, parent, XmNlabelString, label,
                                     XmNrecomputeSize, False, XmNalignment,
                                     (c->ctlFlags & CTL_FLAG_RIGHT) ? XmALIGNMENT_END
                                                                    : XmALIGNMENT_BEGINNING,
                                     XmNmarginWidth, 0, XmNshadowThickness, 0,
                                     XmNhighlightThickness, 0, nullptr);
        break;
    case WC_GROUPBOX: {
        p->widget = XtVaCreateWidget("group", xmFrameWidgetClass, parent, XmNshadowType,
                                     XmSHADOW_ETCHED_IN, nullptr);
        Widget title = XtVaCreateManagedWidget("caption", xmLabelWidgetClass, p->widget,
                                               XmNlabelString, label, XmNframeChildType,
                                               XmFRAME_TITLE_CHILD, nullptr);
        // A group box has no text field. Its caption label is kept in text, so Title can relabel
        // the caption instead of the frame.
        p->text = title;    // the caption carries the title
        break;
    }
    case WC_LISTBOX: {
        Arg args[4];
        int n = 0;
        XtSetArg(args[n], XmNselectionPolicy, XmBROWSE_SELECT); ++n;
        XtSetArg(args[n], XmNlistSizePolicy, XmCONSTANT); ++n;
        XtSetArg(args[n], XmNscrollBarDisplayPolicy, XmAS_NEEDED); ++n;
        // The list lives in a scrolled window. That window becomes top, so geometry and visibility
        // go to it, while the list remains both widget and list.
        p->widget = p->list = XmCreateScrolledList(parent, const_cast<char*>("list"), args, n);
        XtManageChild(p->list);
        p->top = XtParent(p->list);
        XtAddCallback(p->list, XmNbrowseSelectionCallback, ListSelected, Tag(c));
        XtAddCallback(p->list, XmNdefaultActionCallback, ListDefault, Tag(c));
        break;
    }
    case WC_LISTBUTTON:
    case WC_LISTEDIT: {
        Arg args[2];
        int n = 0;
        XtSetArg(args[n], XmNcomboBoxType,
                 c->type == WC_LISTBUTTON ? XmDROP_DOWN_LIST : XmDROP_DOWN_COMBO_BOX); ++n;
        p->widget = XmCreateComboBox(parent, const_cast<char*>("combo"), args, n);
        // The combo's own list and text field are fetched so ShowList, TextSel and the callbacks
        // can reach them. Only an editable combo reports typed text and focus.
        XtVaGetValues(p->widget, XmNlist, &p->list, XmNtextField, &p->text, nullptr);
        XtAddCallback(p->widget, XmNselectionCallback, ComboSelected, Tag(c));
        if (c->type == WC_LISTEDIT && p->text) {
            XtAddCallback(p->text, XmNvalueChangedCallback, TextChanged, Tag(c));
            XtAddCallback(p->text, XmNfocusCallback, TextFocus, Tag(c));
        }
        break;
    }
    default:
        p->widget = XtVaCreateWidget("unknown", xmLabelWidgetClass, parent, nullptr);
        break;
    }
    XmStringFree(label);
    // Controls without a separate outer widget are placed, greyed and shown through the value
    // widget itself.
    if (!p->top)
        p->top = p->widget;
    XtVaSetValues(p->top, XmNx, x, XmNy, y, XmNwidth, width, XmNheight, height, nullptr);
    if (p->text && c->HasText()) {
        // guard keeps TextChanged from reporting the program's own initial text as typing.
        guard = true;
        XmTextFieldSetString(p->text, const_cast<char*>(c->Shown().c_str()));
        guard = false;
    }
    XtSetSensitive(p->top, c->enabled);
    // When the outer and value widgets differ, both are greyed, as in Enabled.
    if (p->widget != p->top)
        XtSetSensitive(p->widget, c->enabled);
    // Controls are created unmanaged, and only visible ones are managed. Visibility manages the
    // rest later.
    if (c->visible)
        XtManageChild(p->top);
    // Lists and combos get their entries and selection from the model once the widget exists.
    if (c->IsList())
        ShowList(c);
}

void MotifBackend::CreatePeer(Win* w) {
    // The task window has no widgets of its own. Its peer points at the application shell, which
    // is never shown.
    if (w->type == W_TASK) {
        auto* p = new Peer;
        p->shell = appShell_;
        w->peer = p;
        return;
    }
    if (w->type == W_SCREEN || w->IsControl())
        return;     // controls are made with their dialog
    auto* p = new Peer;
    w->peer = p;
    // The starting size is stored so the first resize callback at that size is not taken for a
    // change.
    p->lastWidth = w->rect.right - w->rect.left;
    p->lastHeight = w->rect.bottom - w->rect.top;
    if (w->type == W_CHILD) {
        Peer* pp = PeerOf(w->parent);
        // Without a parent drawing area, the child keeps a peer with no widgets, and the calls
        // below find nothing to act on.
        if (!pp || !pp->area)
            return;
        // A child pane is an unmanaged drawing area inside its parent's area, placed at its kit
        // rectangle.
        p->area = XtVaCreateWidget("pane", xmDrawingAreaWidgetClass, pp->area,
                                   XmNmarginWidth, 0, XmNmarginHeight, 0,
                                   XmNresizePolicy, XmRESIZE_NONE, XmNborderWidth, 0, nullptr);
        Place(p->area, w->rect);
        WatchDrawing(w, p->area);
        // Shown only once its E_CREATE is over.
        return;
    }
    MakeShell(w, p);
}

// Children are freed first, depth first. Each peer's GC and pending region go with it, and the
// window's peer pointer is cleared. No widget is destroyed here.
void MotifBackend::FreePeers(Win* w) {
    for (Win* c : w->children)
        FreePeers(c);
    Peer* p = PeerOf(w);
    if (!p)
        return;
    if (p->gc)
        XFreeGC(dpy_, p->gc);
    if (p->region)
        XDestroyRegion(p->region);
    delete p;
    w->peer = nullptr;
}

// Only the peer records go; the widgets are left to whatever destroys them.
void MotifBackend::ReleasePeers(Win* w) { FreePeers(w); }

void MotifBackend::DestroyPeer(Win* w) {
    Peer* p = PeerOf(w);
    if (p && w->type != W_TASK) {
        // Destroying the outermost widget takes its child widgets with it, and FreePeers then
        // drops the records for the whole subtree. The task's shell is the application shell and
        // is never destroyed here.
        Widget top = p->shell ? p->shell : (p->top ? p->top : p->area);
        if (top)
            XtDestroyWidget(top);
    }
    FreePeers(w);
}

// ---------------------------------------------------------------- changes

void MotifBackend::Geometry(Win* w) {
    Peer* p = PeerOf(w);
    if (!p)
        return;
    short width = static_cast<short>(w->rect.right - w->rect.left);
    short height = static_cast<short>(w->rect.bottom - w->rect.top);
    // A control is moved and sized through its outer widget, at least 1x1.
    if (w->IsControl()) {
        Place(p->top, w->rect);
        return;
    }
    // Storing the size before resizing lets AreaResized recognise the resize that follows as the
    // program's own.
    p->lastWidth = width;
    p->lastHeight = height;
    if (w->type == W_CHILD) {
        XtConfigureWidget(p->area, w->rect.left, w->rect.top, static_cast<Dimension>(std::max<short>(1, width)),
                          static_cast<Dimension>(std::max<short>(1, height)), 0);
        return;
    }
    if (!p->shell)
        return;
    bool bar = p->menubar != nullptr;
    // A top-level window sizes its client area and lets the shell follow. The shell's y is shifted
    // by the menu bar's height, as in MakeShell.
    XtVaSetValues(p->area, XmNwidth, static_cast<Dimension>(std::max<short>(1, width)),
                  XmNheight, static_cast<Dimension>(std::max<short>(1, height)), nullptr);
    XtVaSetValues(p->shell, XmNx, static_cast<Position>(w->rect.left),
                  XmNy, static_cast<Position>(w->rect.top - (bar ? menuHeight_ : 0)), nullptr);
}

void MotifBackend::Visibility(Win* w) {
    Peer* p = PeerOf(w);
    if (!p)
        return;
    if (w->IsControl()) {
        if (w->visible)
            XtManageChild(p->top);
        else
            XtUnmanageChild(p->top);
        return;
    }
    if (w->type == W_CHILD) {
        if (w->visible)
            XtManageChild(p->area);
        else
            XtUnmanageChild(p->area);
        return;
    }
    // Managing or unmanaging the bulletin board shows or hides a dialog through its dialog shell.
    if (w->type == W_MODAL) {
        if (w->visible) {
            XtManageChild(p->area);
            // The dialog is placed at its kit position again each time it is shown. Its y has no
            // menu-bar shift.
            XtVaSetValues(p->shell, XmNx, static_cast<Position>(w->rect.left),
                          XmNy, static_cast<Position>(w->rect.top), nullptr);
            // Frames sit beneath the controls they hold.
            for (Win* c : w->children) {
                Peer* cp = PeerOf(c);
                // Group-box frames are lowered in stacking order so the controls drawn inside them
                // stay visible above them.
                if (c->type == WC_GROUPBOX && cp && XtIsRealized(cp->top))
                    XLowerWindow(dpy_, XtWindow(cp->top));
            }
        } else {
            XtUnmanageChild(p->area);
        }
        return;
    }
    // Document windows are popped up without a grab, and hidden by popping down.
    if (w->visible)
        XtPopup(p->shell, XtGrabNone);
    else
        XtPopdown(p->shell);
}

void MotifBackend::Enabled(Win* w) {
    Peer* p = PeerOf(w);
    if (!p)
        return;
    // Controls grey through their outer widget, and windows through their client area, or their
    // shell when there is none.
    Widget t = w->IsControl() ? p->top : (p->area ? p->area : p->shell);
    if (t)
        XtSetSensitive(t, w->enabled);
    // A list inside its scrolled window greys only when it is set itself.
    if (w->IsControl() && p->widget && p->widget != t)
        XtSetSensitive(p->widget, w->enabled);
}

void MotifBackend::Title(Win* w) {
    Peer* p = PeerOf(w);
    if (!p)
        return;
    if (p->shell && !w->IsControl()) {
        // The task window's shell is the hidden application shell, so its title is not passed on.
        if (w->type != W_TASK)
            XtVaSetValues(p->shell, XmNtitle, w->title.c_str(), XmNiconName, w->title.c_str(), nullptr);
        return;
    }
    switch (w->type) {
    case WC_EDIT:
    case WC_LISTEDIT:
        if (p->text) {
            // The field shows w->Shown(), not the title. The caret goes to w->caret. guard keeps
            // both from being reported back.
            guard = true;
            XmTextFieldSetString(p->text, const_cast<char*>(w->Shown().c_str()));
            XmTextFieldSetInsertionPosition(p->text, w->caret);
            guard = false;
        }
        break;
    case WC_GROUPBOX:
        SetLabel(p->text, w->title);
        break;
    // List boxes and drop-down lists show no title of their own.
    case WC_LISTBUTTON:
    case WC_LISTBOX:
        break;
    default:
        if (p->widget)
            SetLabel(p->widget, w->title);
    }
}

void MotifBackend::Checked(Win* w) {
    Peer* p = PeerOf(w);
    // notify off, so ToggleChanged is not called for the program's own change.
    if (p && p->widget)
        XmToggleButtonSetState(p->widget, w->checked ? True : False, False);
}

void MotifBackend::ShowList(Win* w) {
    Peer* p = PeerOf(w);
    if (!p || !p->list)
        return;
    // The whole list is rebuilt under guard, so the selection set here raises no selection
    // callbacks. Model index sel is list position sel+1.
    guard = true;
    XmListDeleteAllItems(p->list);
    for (auto& item : w->items) {
        XmString s = Xms(item);
        XmListAddItemUnselected(p->list, s, 0);
        XmStringFree(s);
    }
    XmListDeselectAllItems(p->list);
    if (w->sel >= 0) {
        XmListSelectPos(p->list, w->sel + 1, False);
        XmListSetKbdItemPos(p->list, w->sel + 1);
    }
    if (w->type == WC_LISTBUTTON || w->type == WC_LISTEDIT) {
        // The combo's selected position gets sel+1, or 0 when nothing is selected. The selected
        // item and the text field follow the model.
        XtVaSetValues(p->widget, XmNselectedPosition, w->sel >= 0 ? w->sel + 1 : 0, nullptr);
        if (w->sel >= 0) {
            XmString s = Xms(w->items[static_cast<size_t>(w->sel)]);
            XtVaSetValues(p->widget, XmNselectedItem, s, nullptr);
            XmStringFree(s);
        }
        if (p->text) {
            XmTextFieldSetString(p->text, const_cast<char*>(w->title.c_str()));
        }
    }
    guard = false;
}

void MotifBackend::ListChanged(Win* w) { ShowList(w); }

void MotifBackend::ListAppended(Win* w) {
    Peer* p = PeerOf(w);
    if (!p || !p->list || w->items.empty())
        return;
    int shown = 0;
    XtVaGetValues(p->list, XmNitemCount, &shown, nullptr);
    // When the widget holds exactly one entry fewer than the model, only the newest is added.
    // Three shown for four items appends one; two shown for four rebuilds the list.
    if (static_cast<size_t>(shown) + 1 != w->items.size()) {
        ShowList(w);
        return;
    }
    guard = true;
    XmString s = Xms(w->items.back());
    XmListAddItemUnselected(p->list, s, 0);
    XmStringFree(s);
    guard = false;
}

void MotifBackend::TextSel(Win* w) {
    Peer* p = PeerOf(w);
    if (!p || !p->text)
        return;
    guard = true;
    // A selection is shown only when selStart lies before the caret. Otherwise any selection is
    // cleared, and the caret is placed in either case.
    if (w->selStart < w->caret)
        XmTextFieldSetSelection(p->text, w->selStart, w->caret, CurrentTime);
    else
        XmTextFieldClearSelection(p->text, CurrentTime);
    XmTextFieldSetInsertionPosition(p->text, w->caret);
    guard = false;
}

void MotifBackend::MenuChanged(Win* w, const kitcore::MenuItem& item) {
    Peer* p = PeerOf(w);
    if (!p)
        return;
    auto it = p->menuItems.find(item.tag);
    if (it == p->menuItems.end())
        return;
    // Both cascades and items can be found here, since MakeMenuBar stores both by tag.
    XtSetSensitive(it->second, item.enabled);
    SetLabel(it->second, item.title);
}

void MotifBackend::Focus(Win* w) {
    Peer* p = PeerOf(w);
    if (!p || !p->widget)
        return;
    guard = true;
    // Edit fields and combos take focus in their text field. guard stops TextFocus from reporting
    // the program's own move.
    XmProcessTraversal(p->text ? p->text : p->widget, XmTRAVERSE_CURRENT);
    guard = false;
}

// ---------------------------------------------------------------- what a person does

void MotifBackend::UserClick(Win* w) {
    Peer* p = PeerOf(w);
    // Nothing happens for a greyed or hidden control, as with a real click.
    if (!p || !p->widget || !XtIsSensitive(p->widget) || !XtIsManaged(p->top))
        return;
    if (w->type == WC_PUSHBUTTON) {
        XmPushButtonCallbackStruct cbs{};
        cbs.reason = XmCR_ACTIVATE;
        cbs.click_count = 1;
        // The activate callbacks are called directly, so a simulated click reaches ButtonActivated
        // the same way a real one does.
        XtCallCallbacks(p->widget, XmNactivateCallback, &cbs);
    } else if (w->type == WC_CHECKBOX || w->type == WC_RADIOBUTTON) {
        // What a click does to a toggle: flip it and tell its callbacks.
        XmToggleButtonSetState(p->widget, XmToggleButtonGetState(p->widget) ? False : True, True);
    }
}

void MotifBackend::UserType(Win* w, const std::string& text) {
    Peer* p = PeerOf(w);
    if (!p || !p->text || !XtIsSensitive(p->top))
        return;
    long h = w->handle;
    // Each character is inserted on its own at the insertion point. simCaret is set before the
    // insert, so TextChanged reports the caret after that character: typing "ab" at position 3
    // reports 4, then 5.
    for (char c : text) {
        // Any callback may destroy the window, so it is checked again before each keystroke and
        // after each insert.
        if (!kitcore::Alive(h))
            return;
        XmTextPosition pos = XmTextFieldGetInsertionPosition(p->text);
        char one[2] = {c, '\0'};
        p->simCaret = static_cast<int>(pos) + 1;
        XmTextFieldInsert(p->text, pos, one);
        if (!kitcore::Alive(h))
            return;
        p->simCaret = -1;
        XmTextFieldSetInsertionPosition(p->text, pos + 1);
    }
}

void MotifBackend::UserBackspace(Win* w, int count) {
    Peer* p = PeerOf(w);
    if (!p || !p->text || !XtIsSensitive(p->top))
        return;
    long h = w->handle;
    for (int i = 0; i < count; ++i) {
        if (!kitcore::Alive(h))
            return;
        XmTextPosition pos = XmTextFieldGetInsertionPosition(p->text);
        // At the start of the text there is nothing left to erase, and the remaining presses are
        // dropped.
        if (pos <= 0)
            return;
        p->simCaret = static_cast<int>(pos) - 1;
        XmTextFieldReplace(p->text, pos - 1, pos, const_cast<char*>(""));
        if (!kitcore::Alive(h))
            return;
        p->simCaret = -1;
        XmTextFieldSetInsertionPosition(p->text, pos - 1);
    }
}

void MotifBackend::UserListSelect(Win* w, int index, bool dbl) {
    Peer* p = PeerOf(w);
    if (!p || !p->list || !XtIsSensitive(p->top) || index < 0 ||
        index >= static_cast<int>(w->items.size()))
        return;
    long h = w->handle;
    if (w->type == WC_LISTBOX) {
        // Selecting with notify on runs ListSelected. A double pick then also runs the
        // default-action callbacks with a 1-based position and the entry's string.
        XmListSelectPos(p->list, index + 1, True);
        if (dbl && kitcore::Alive(h)) {
            XmListCallbackStruct cbs{};
            cbs.reason = XmCR_DEFAULT_ACTION;
            cbs.item_position = index + 1;
            XmString s = Xms(w->items[static_cast<size_t>(index)]);
            cbs.item = s;
            XtCallCallbacks(p->list, XmNdefaultActionCallback, &cbs);
            XmStringFree(s);
        }
        return;
    }
    // A pick from a drop-down: the combo shows it, then reports it.
    guard = true;
    XmString s = Xms(w->items[static_cast<size_t>(index)]);
    XmComboBoxSelectItem(p->widget, s);
    XmStringFree(s);
    if (p->text)
        XmTextFieldSetString(p->text, const_cast<char*>(w->items[static_cast<size_t>(index)].c_str()));
    guard = false;
    kitcore::UserListSelected(w, index, false);
    if (dbl && kitcore::Alive(h))
        kitcore::UserListSelected(w, index, true);
}

void MotifBackend::UserCommand(Win* w, MENU_TAG tag) {
    Peer* p = PeerOf(w);
    if (!p)
        return;
    auto it = p->menuItems.find(tag);
    // Tags without a widget go straight to the core.
    if (it == p->menuItems.end()) {
        kitcore::UserCommand(w, tag);   // a menu the screen does not show (the task window's)
        return;
    }
    // A greyed item does nothing; otherwise its activate callbacks run as for a real choice.
    if (!XtIsSensitive(it->second))
        return;
    XmAnyCallbackStruct cbs{};
    cbs.reason = XmCR_ACTIVATE;
    XtCallCallbacks(it->second, XmNactivateCallback, &cbs);
}

void MotifBackend::UserFocus(Win* w) {
    // Focus moves under guard, so the move is reported here once, explicitly.
    Focus(w);
    kitcore::UserFocusMoved(w);
}

// ---------------------------------------------------------------- what the screen shows

bool MotifBackend::View(Win* w, kitcore::PeerView& v) {
    Peer* p = PeerOf(w);
    if (!p)
        return false;
    // For windows, enabled and the title come from the model. Visibility comes from the widgets: a
    // managed client area for child panes and dialogs, a realized shell for the rest.
    if (!w->IsControl()) {
        v.enabled = w->enabled;
        if (w->type == W_CHILD)
            v.visible = p->area && XtIsManaged(p->area);
        else if (w->type == W_MODAL)
            v.visible = p->area && XtIsManaged(p->area);
        else
            v.visible = p->shell && XtIsRealized(p->shell) && w->visible;
        v.shown = w->title;
        return true;
    }
    // For controls, every field is read back from the widgets, so the view shows what the screen
    // holds rather than the model.
    v.enabled = XtIsSensitive(p->top);
    v.visible = XtIsManaged(p->top);
    switch (w->type) {
    case WC_CHECKBOX:
    case WC_RADIOBUTTON:
        v.checked = XmToggleButtonGetState(p->widget);
        break;
    default:
        break;
    }
    // Text fields report what they display, which is asterisks for a password.
    if (p->text && (w->type == WC_EDIT || w->type == WC_LISTEDIT)) {
        char* s = XmTextFieldGetString(p->text);
        v.shown = s ? s : "";
        XtFree(s);
    } else if (w->type == WC_GROUPBOX || w->type == WC_LISTBOX) {
        v.shown = w->title;
    } else if (w->type == WC_LISTBUTTON) {
        // The entry the drop-down list holds as selected (the list's own
        // items are not copies: nothing to free).
        int pos = p->list ? SelectedPos(p->list) : -1;
        XmStringTable items = nullptr;
        int count = 0;
        if (p->list)
            XtVaGetValues(p->list, XmNitems, &items, XmNitemCount, &count, nullptr);
        v.shown = pos >= 0 && pos < count ? FromXms(items[pos]) : std::string();
    } else {
        XmString s = nullptr;
        XtVaGetValues(p->widget, XmNlabelString, &s, nullptr);
        v.shown = FromXms(s);
        XmStringFree(s);
    }
    // Lists and combos also report their entry count and their 0-based selection, -1 for none.
    if (p->list) {
        int count = 0;
        XtVaGetValues(p->list, XmNitemCount, &count, nullptr);
        v.count = count;
        v.sel = SelectedPos(p->list);
    }
    return true;
}

bool MotifBackend::MenuView(Win* w, MENU_TAG tag, bool& enabled, std::string& title) {
    Peer* p = PeerOf(w);
    if (!p)
        return false;
    auto it = p->menuItems.find(tag);
    if (it == p->menuItems.end())
        return false;
    // The sensitivity and label are read back from the item or cascade widget itself.
    enabled = XtIsSensitive(it->second);
    XmString s = nullptr;
    XtVaGetValues(it->second, XmNlabelString, &s, nullptr);
    title = FromXms(s);
    XmStringFree(s);
    return true;
}

} // namespace kitmotif
