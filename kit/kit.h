// The portability kit that the client is written against: our own stand-in,
// a C-style API with two backends (headless, for tests, and Motif, for the
// real program). Windows, controls and dialogs are opaque handles; every call
// accepts a null or stale handle and then does nothing (or answers zero).
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------- basic types

typedef struct kit_window_tag* WINDOW;   // handle; never reused after destroy
#define NULL_WIN ((WINDOW)0)

typedef int BOOLEAN;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// A rectangle: top, left, bottom, right (bottom and right exclusive).
typedef struct {
    short top;
    short left;
    short bottom;
    short right;
} RCT;

// A point, horizontal first.
typedef struct {
    short h;
    short v;
} PNT;

// A colour: 0x00RRGGBB in the low 24 bits; the top byte is the number of a
// standard colour (0 for a colour made of three components).
typedef uint32_t COLOR;
#define COLOR_RED       ((COLOR)0x1ff0000)
#define COLOR_GREEN     ((COLOR)0x200ff00)
#define COLOR_BLUE      ((COLOR)0x30000ff)
#define COLOR_CYAN      ((COLOR)0x400ffff)
#define COLOR_MAGENTA   ((COLOR)0x5ff00ff)
#define COLOR_YELLOW    ((COLOR)0x6ffff00)
#define COLOR_BLACK     ((COLOR)0x7000000)
#define COLOR_DKGRAY    ((COLOR)0x8404040)
#define COLOR_GRAY      ((COLOR)0x9808080)
#define COLOR_LTGRAY    ((COLOR)0xac0c0c0)
#define COLOR_WHITE     ((COLOR)0xbffffff)

typedef long EVENT_MASK;      // accepted and kept; every event is delivered
typedef short MENU_TAG;

// Window kinds: top-level and child windows, dialogs, and the controls that
// dialogs are made of (the kinds of the resource table).
typedef enum {
    W_NONE = 0,
    W_DOC = 1,          // top-level window with frame and optional menu bar
    W_PLAIN = 2,        // top-level window without frame
    W_TASK = 5,         // the application's task window (never shown)
    W_SCREEN = 6,       // the whole screen
    W_CHILD = 7,        // a drawing pane inside another window
    W_MODAL = 10,       // modal dialog (xvt_dlg_create_res)
    WC_PUSHBUTTON = 100,
    WC_RADIOBUTTON = 101,
    WC_CHECKBOX = 102,
    WC_LISTBOX = 103,   // single-select list
    WC_LISTBUTTON = 104,// drop-down list (combo box without typing)
    WC_LISTEDIT = 105,  // drop-down list with an edit field
    WC_EDIT = 106,      // one-line edit field
    WC_TEXT = 107,      // static text
    WC_GROUPBOX = 108   // frame with a caption around other controls
} WIN_TYPE;

// Window flags of xvt_win_create (other bits are accepted and ignored).
#define WSF_SIZE        0x001L  // the user may resize it
#define WSF_CLOSE       0x002L  // it has a close box
#define WSF_INVISIBLE   0x800L  // created hidden

// ---------------------------------------------------------------- events

typedef enum {
    E_CREATE = 0,
    E_DESTROY = 1,
    E_SIZE = 3,
    E_UPDATE = 4,
    E_CLOSE = 5,
    E_MOUSE_DBL = 9,
    E_COMMAND = 13,
    E_CONTROL = 15,
    E_TIMER = 16,
    E_QUIT = 17,
    E_USER = 19
} EVENT_TYPE;

// What a control reports with E_CONTROL.
typedef struct {
    WIN_TYPE type;      // the control's kind
    WINDOW win;         // the control's window
    BOOLEAN focus_change;  // edit fields: only the keyboard focus moved
    BOOLEAN active;        // with focus_change: the field gained the focus
    BOOLEAN dbl_click;     // lists: the entry was double-clicked
} CONTROL_INFO;

typedef struct {
    EVENT_TYPE type;
    union {
        struct { short width, height; } size;           // E_SIZE: client size
        struct { RCT rct; } update;                       // E_UPDATE: area to draw
        struct { MENU_TAG tag; BOOLEAN shift, control; } cmd;   // E_COMMAND
        struct { short id; CONTROL_INFO ci; } ctl;       // E_CONTROL
        struct { long id; } timer;                        // E_TIMER
        struct { BOOLEAN query; } query;                  // E_QUIT
        struct { long id; void* ptr; } user;              // E_USER
        struct { PNT where; short button; BOOLEAN shift, control; } mouse; // E_MOUSE_DBL
    } v;
} EVENT;

typedef long (*EVENT_HANDLER)(WINDOW win, EVENT* ev);

// ---------------------------------------------------------------- attributes

#define ATTR_SCREEN_WINDOW   300L  // the screen window (read)
#define ATTR_TASK_WINDOW     301L  // the task window (read)
#define ATTR_SCREEN_HEIGHT   400L  // pixels (read)
#define ATTR_SCREEN_WIDTH    401L  // pixels (read)
#define ATTR_MENU_HEIGHT     506L  // height of a menu bar in pixels (read)
#define ATTR_BACKEND_OPTION  13006L // a backend option; kept, no effect

// ---------------------------------------------------------------- drawing tools

typedef enum { PAT_NONE = 0, PAT_HOLLOW = 1, PAT_SOLID = 2 } PAT_STYLE;
typedef enum { P_SOLID = 0, P_DOT = 1, P_DASH = 2 } PEN_STYLE;
typedef enum { M_COPY = 0, M_XOR = 1 } DRAW_MODE;

typedef struct {
    short width;        // 0: a hairline
    PAT_STYLE pat;      // PAT_HOLLOW: no outline
    PEN_STYLE style;
    COLOR color;
} CPEN;

typedef struct {
    PAT_STYLE pat;      // PAT_HOLLOW: no fill
    COLOR color;
} CBRUSH;

typedef struct {
    CPEN pen;
    CBRUSH brush;
    DRAW_MODE mode;
    COLOR fore_color;   // text colour
    COLOR back_color;   // text background when opaque_text
    BOOLEAN opaque_text;
} DRAW_CTOOLS;

typedef struct kit_font_tag* FONT_ID;

// ---------------------------------------------------------------- start-up

// The start-up record handed to xvt_app_create.
typedef struct {
    short menu_bar_id;      // resource id of the task window's menu bar
    short about_box_id;     // resource id of the about box
    const char* base_name;  // base name of the application's resources
    const char* app_name;
    const char* task_title;
} XVT_CONFIG;

// Starts the kit: creates the task window (its handler receives E_CREATE
// inside this call) and runs the event loop. In the real program the process
// ends after the task window's E_DESTROY; nothing returns here.
void xvt_app_create(int argc, char** argv, unsigned long flags,
                    EVENT_HANDLER task_handler, XVT_CONFIG* config);
// Answer to an E_QUIT query: the application agrees to end; the kit destroys
// the task window.
void xvt_app_allow_quit(void);
// Ends the application: destroys the task window.
void xvt_app_destroy(void);

// ---------------------------------------------------------------- windows

// Creates a top-level (parent = the screen window) or child window.
// E_CREATE reaches the handler inside this call, with the client size
// already that of rct. Returns NULL_WIN on failure.
WINDOW xvt_win_create(WIN_TYPE type, const RCT* rct, const char* title,
                      int menu_bar_id, WINDOW parent, long flags,
                      EVENT_MASK mask, EVENT_HANDLER handler, void* app_data);

void* xvt_vobj_get_data(WINDOW win);
void xvt_vobj_set_data(WINDOW win, void* app_data);
WIN_TYPE xvt_vobj_get_type(WINDOW win);
// Destroys the window and everything in it; each window with a handler gets
// E_DESTROY once. Destroying the task window ends the application.
void xvt_vobj_destroy(WINDOW win);
// Moves and sizes a window: rct is the client area in the parent's
// coordinates (the screen's for top-level windows and dialogs); a window with
// a handler gets one E_SIZE.
void xvt_vobj_move(WINDOW win, const RCT* rct);
// The client area: top and left 0. Returns rct (zeroed for a null window).
RCT* xvt_vobj_get_client_rect(WINDOW win, RCT* rct);
// The window with its frame and menu bar, in the parent's coordinates.
RCT* xvt_vobj_get_outer_rect(WINDOW win, RCT* rct);
void xvt_vobj_set_visible(WINDOW win, BOOLEAN visible);
void xvt_vobj_set_enabled(WINDOW win, BOOLEAN enabled);
// Titles are bytes (ISO 8859-1); written with its terminating NUL, cut to
// fit size. Returns buf, or NULL for a null window or buffer.
char* xvt_vobj_get_title(WINDOW win, char* buf, int size);
void xvt_vobj_set_title(WINDOW win, const char* title);
long xvt_vobj_get_attr(WINDOW win, long attr);
void xvt_vobj_set_attr(WINDOW win, long attr, long value);

void xvt_rect_set(RCT* rct, short top, short left, short bottom, short right);

// ---------------------------------------------------------------- drawing

DRAW_CTOOLS* xvt_dwin_get_draw_ctools(WINDOW win, DRAW_CTOOLS* tools);
void xvt_dwin_set_draw_ctools(WINDOW win, const DRAW_CTOOLS* tools);
void xvt_dwin_set_cpen(WINDOW win, const CPEN* pen);
void xvt_dwin_set_cbrush(WINDOW win, const CBRUSH* brush);
void xvt_dwin_set_fore_color(WINDOW win, COLOR color);
void xvt_dwin_set_back_color(WINDOW win, COLOR color);
// Fills the whole client area with color.
void xvt_dwin_clear(WINDOW win, COLOR color);
// Asks for an E_UPDATE of rct (NULL: the whole window).
void xvt_dwin_invalidate_rect(WINDOW win, const RCT* rct);
// Fills rct with the brush and outlines it with the pen.
void xvt_dwin_draw_rect(WINDOW win, const RCT* rct);
void xvt_dwin_draw_set_pos(WINDOW win, PNT pos);
// A line with the pen from the current position to pos, which becomes the
// current position.
void xvt_dwin_draw_line(WINDOW win, PNT pos);
// Text at baseline y; len -1 means up to the NUL.
void xvt_dwin_draw_text(WINDOW win, int x, int y, const char* text, int len);
int xvt_dwin_get_text_width(WINDOW win, const char* text, int len);
void xvt_dwin_get_font_metrics(WINDOW win, int* leading, int* ascent, int* descent);
FONT_ID xvt_dwin_get_font(WINDOW win);      // caller releases it
void xvt_dwin_set_font(WINDOW win, FONT_ID font);
void xvt_font_destroy(FONT_ID font);

// ---------------------------------------------------------------- timers

#define XVT_TIMER_ERROR 0L
// A timer that sends E_TIMER to win every interval_ms until destroyed (also
// inside modal dialogs and message boxes). Returns its id, or XVT_TIMER_ERROR.
long xvt_timer_create(WINDOW win, long interval_ms);
void xvt_timer_destroy(long id);

// ---------------------------------------------------------------- menus

void xvt_menu_set_item_enabled(WINDOW win, MENU_TAG tag, BOOLEAN enabled);
void xvt_menu_set_item_title(WINDOW win, MENU_TAG tag, const char* title);
// Makes the shown menu bar follow the changes above.
void xvt_menu_update(WINDOW win);

// ---------------------------------------------------------------- message boxes

// Each takes a printf format that callers write themselves, never text from
// outside (pass such text as an argument of "%s").
#if defined(__GNUC__)
#define KIT_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define KIT_PRINTF(f, a)
#endif
void xvt_dm_post_note(const char* fmt, ...) KIT_PRINTF(1, 2);
void xvt_dm_post_warning(const char* fmt, ...) KIT_PRINTF(1, 2);
void xvt_dm_post_error(const char* fmt, ...) KIT_PRINTF(1, 2);

typedef enum { RESP_DEFAULT = 0, RESP_2 = 1, RESP_3 = 2 } ASK_RESPONSE;
// Up to three buttons (btn2 and btn3 may be NULL); the answer names the
// button chosen: RESP_DEFAULT for btn1.
ASK_RESPONSE xvt_dm_post_ask(const char* btn1, const char* btn2, const char* btn3,
                             const char* fmt, ...) KIT_PRINTF(4, 5);

// ---------------------------------------------------------------- screen

void xvt_scr_beep(void);
// The busy cursor shows until the kit next waits for the user.
void xvt_scr_set_busy_cursor(void);
void xvt_scr_set_focus_vobj(WINDOW win);

// ---------------------------------------------------------------- dialogs and controls

// Builds dialog res_id from the resource table; E_CREATE reaches the handler
// inside this call. A W_MODAL dialog is shown and runs until it is
// destroyed; the call then returns its (now dead) handle. NULL_WIN when the
// resource does not exist.
WINDOW xvt_dlg_create_res(WIN_TYPE type, int res_id, EVENT_MASK mask,
                          EVENT_HANDLER handler, void* app_data);
// The control with this resource id, or NULL_WIN.
WINDOW xvt_win_get_ctl(WINDOW parent, int id);

// Edit fields: selects characters first..last-1 and puts the caret at last.
void xvt_ctl_set_text_sel(WINDOW ctl, int first, int last);
BOOLEAN xvt_ctl_is_checked(WINDOW ctl);
void xvt_ctl_set_checked(WINDOW ctl, BOOLEAN checked);
// Checks ctl and clears every other button of the group.
void xvt_ctl_check_radio_button(WINDOW ctl, WINDOW* group, int count);

// Lists, drop-down lists and edit combos: single selection, unsorted.
BOOLEAN xvt_list_add(WINDOW ctl, int index, const char* text); // -1: at the end
BOOLEAN xvt_list_rem(WINDOW ctl, int index);
BOOLEAN xvt_list_clear(WINDOW ctl);
int xvt_list_count_all(WINDOW ctl);
BOOLEAN xvt_list_set_sel(WINDOW ctl, int index, BOOLEAN selected);
int xvt_list_get_sel_index(WINDOW ctl);   // -1 when nothing is selected
// The selected entry into buf (cut to size); NULL when nothing is selected.
char* xvt_list_get_first_sel(WINDOW ctl, char* buf, int size);

#ifdef __cplusplus
}
#endif

#include "kit/kitres.h"
