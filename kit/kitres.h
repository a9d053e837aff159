// The resource table: menu bars and dialog layouts by resource id. The
// application supplies it (the client's is in client/resources.h) before it
// starts the kit; both backends build menus and dialogs from it.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Flags of a control in a dialog resource.
#define CTL_FLAG_DISABLED   0x01u  // starts disabled
#define CTL_FLAG_INVISIBLE  0x02u  // starts hidden
#define CTL_FLAG_DEFAULT    0x04u  // the default push button (Return)
#define CTL_FLAG_PASSWORD   0x08u  // edit field showing "*" for each character
#define CTL_FLAG_RIGHT      0x10u  // static text aligned right
#define CTL_FLAG_CANCEL     0x20u  // the cancel push button (Escape)

typedef struct {
    int id;             // control id within the dialog
    int kind;           // a WIN_TYPE of a control (WC_...)
    short top, left, bottom, right;   // pixels in the dialog's client area
    const char* title;  // label, first text or caption; NULL for none
    unsigned flags;     // CTL_FLAG_...
} KIT_CTL_RES;

typedef struct {
    int id;             // resource id
    const char* title;
    short width, height;    // client size in pixels
    const KIT_CTL_RES* ctls;
    int count;
} KIT_DLG_RES;

// Flags of a menu item.
#define MENU_FLAG_DISABLED   0x01u
#define MENU_FLAG_SEPARATOR  0x02u  // a separator line (tag and title unused)

typedef struct kit_menu_res_tag {
    short tag;
    const char* title;
    unsigned flags;
    const struct kit_menu_res_tag* items;   // the pull-down of a menu-bar entry
    int count;
} KIT_MENU_RES;

typedef struct {
    int id;             // resource id of the menu bar
    const KIT_MENU_RES* menus;  // the entries of the bar, left to right
    int count;
} KIT_MENUBAR_RES;

typedef struct {
    const KIT_MENUBAR_RES* menubars;
    int menubar_count;
    const KIT_DLG_RES* dialogs;
    int dialog_count;
} KIT_RESOURCES;

// Installs the table the kit reads (it is not copied: it must outlive the
// kit). NULL removes it.
void xvt_res_set_table(const KIT_RESOURCES* table);
const KIT_RESOURCES* xvt_res_get_table(void);
const KIT_DLG_RES* xvt_res_find_dialog(int id);
const KIT_MENUBAR_RES* xvt_res_find_menubar(int id);

#ifdef __cplusplus
}
#endif
