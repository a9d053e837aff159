// Drawing into a kit window's drawing area with one GC per window, clipped
// to the exposed area while an E_UPDATE runs.
#include "kit/motif/mbackend.h"

#include <algorithm>

namespace kitmotif {

namespace {
// A null window gives a null peer, so every drawing call below can start from any pointer the core
// hands it.
Peer* PeerOf(Win* w) { return w ? static_cast<Peer*>(w->peer) : nullptr; }
} // namespace

// Each 24-bit RGB gets one server pixel, cached in pixels_; the top byte of COLOR is dropped
// first. Multiplying by 257 stretches 0..255 to 0..65535: for 0x00ff8000, red is 65535, green
// 0x80*257 = 32896 and blue 0.
unsigned long MotifBackend::Pixel(COLOR c) {
    COLOR rgb = c & 0xffffff;
    auto it = pixels_.find(rgb);
    if (it != pixels_.end())
        return it->second;
    XColor xc{};
    xc.red = static_cast<unsigned short>(((rgb >> 16) & 0xff) * 257);
    xc.green = static_cast<unsigned short>(((rgb >> 8) & 0xff) * 257);
    xc.blue = static_cast<unsigned short>((rgb & 0xff) * 257);
    xc.flags = DoRed | DoGreen | DoBlue;
    // When XAllocColor fails, the colour becomes black. That result is cached too, so the failed
    // allocation is not tried again.
    unsigned long px = BlackPixel(dpy_, DefaultScreen(dpy_));
    if (XAllocColor(dpy_, DefaultColormap(dpy_, DefaultScreen(dpy_)), &xc))
        px = xc.pixel;
    pixels_[rgb] = px;
    return px;
}

// The GC is made lazily, on the area's own window, so it exists only once the area is realized.
// Until then this gives null and drawing calls do nothing. FreePeers frees it.
GC MotifBackend::GcOf(Win* w) {
    Peer* p = PeerOf(w);
    if (!p || !p->area || !XtIsRealized(p->area))
        return nullptr;
    if (!p->gc) {
        p->gc = XCreateGC(dpy_, XtWindow(p->area), 0, nullptr);
        if (font_)
            XSetFont(dpy_, p->gc, font_->fid);
    }
    return p->gc;
}

void MotifBackend::DeliverUpdate(Win* w) {
    Peer* p = PeerOf(w);
    if (!p || !p->region)
        return;
    Region region = p->region;
    // The peer's region is detached before dispatch, so an Expose arriving during the handler
    // starts a new region instead of adding to this one.
    p->region = nullptr;
    XRectangle box;
    XClipBox(region, &box);
    GC gc = GcOf(w);
    if (gc)
        XSetRegion(dpy_, gc, region);
    p->updating = true;
    EVENT ev{};
    ev.type = E_UPDATE;
    // The clip box becomes an RCT in top, left, bottom, right order: x=10, y=20, width 30, height
    // 40 gives {20, 10, 60, 40}.
    ev.v.update.rct = RCT{box.y, box.x, static_cast<short>(box.y + box.height),
                          static_cast<short>(box.x + box.width)};
    // The handler may destroy the window. The handle is kept so that Alive can tell whether w and
    // its peer may still be touched afterwards.
    long h = w->handle;
    kitcore::Dispatch(w, ev);
    // The region belongs to this call alone, so it is freed whether or not the window survived.
    XDestroyRegion(region);
    if (!kitcore::Alive(h))
        return;
    // The peer is read again rather than reused, and clipping is lifted so that drawing outside an
    // update reaches the whole area.
    p = PeerOf(w);
    if (p) {
        p->updating = false;
        if (p->gc)
            XSetClipMask(dpy_, p->gc, None);
    }
}

// X treats a zero width or height here as reaching to the window's edge.
void MotifBackend::Invalidate(Win* w, const RCT& r) {
    Peer* p = PeerOf(w);
    if (!p || !p->area || !XtIsRealized(p->area))
        return;
    // The server answers with Expose, which becomes E_UPDATE.
    XClearArea(dpy_, XtWindow(p->area), r.left, r.top, static_cast<unsigned>(r.right - r.left),
               static_cast<unsigned>(r.bottom - r.top), True);
}

void MotifBackend::Clear(Win* w, COLOR c) {
    GC gc = GcOf(w);
    if (!gc)
        return;
    XSetForeground(dpy_, gc, Pixel(c));
    // The fill covers the window's size from its kit rectangle, at least 1x1, from the area's
    // origin. During an E_UPDATE, the update's clip region still limits it.
    XFillRectangle(dpy_, XtWindow(PeerOf(w)->area), gc, 0, 0,
                   static_cast<unsigned>(std::max(1, w->rect.right - w->rect.left)),
                   static_cast<unsigned>(std::max(1, w->rect.bottom - w->rect.top)));
}

void MotifBackend::DrawRect(Win* w, const RCT& r) {
    GC gc = GcOf(w);
    if (!gc)
        return;
    Window win = XtWindow(PeerOf(w)->area);
    // An empty rectangle draws nothing at all, neither fill nor outline.
    unsigned width = static_cast<unsigned>(r.right - r.left);
    unsigned height = static_cast<unsigned>(r.bottom - r.top);
    if (width == 0 || height == 0)
        return;
    const DRAW_CTOOLS& t = w->tools;
    if (t.brush.pat != PAT_HOLLOW && t.brush.pat != PAT_NONE) {
        XSetForeground(dpy_, gc, Pixel(t.brush.color));
        XFillRectangle(dpy_, win, gc, r.left, r.top, width, height);
    }
    if (t.pen.pat != PAT_HOLLOW && t.pen.pat != PAT_NONE) {
        XSetForeground(dpy_, gc, Pixel(t.pen.color));
        // A pen width of 1 or less becomes X's zero-width line, the server's thin line. Any style
        // other than P_SOLID draws dashed.
        XSetLineAttributes(dpy_, gc, static_cast<unsigned>(t.pen.width > 1 ? t.pen.width : 0),
                           t.pen.style == P_SOLID ? LineSolid : LineOnOffDash, CapButt, JoinMiter);
        // X's rectangle outline covers width+1 by height+1 pixels, so one is taken off each to
        // stay on the filled pixels.
        XDrawRectangle(dpy_, win, gc, r.left, r.top, width - 1, height - 1);
    }
}

void MotifBackend::DrawLine(Win* w, PNT from, PNT to) {
    GC gc = GcOf(w);
    if (!gc)
        return;
    const CPEN& pen = w->tools.pen;
    if (pen.pat == PAT_HOLLOW || pen.pat == PAT_NONE)
        return;
    XSetForeground(dpy_, gc, Pixel(pen.color));
    XSetLineAttributes(dpy_, gc, static_cast<unsigned>(pen.width > 1 ? pen.width : 0),
                       pen.style == P_SOLID ? LineSolid : LineOnOffDash, CapButt, JoinMiter);
    XDrawLine(dpy_, XtWindow(PeerOf(w)->area), gc, from.h, from.v, to.h, to.v);
}

void MotifBackend::DrawText(Win* w, int x, int y, const std::string& text) {
    GC gc = GcOf(w);
    if (!gc || text.empty())
        return;
    Window win = XtWindow(PeerOf(w)->area);
    XSetForeground(dpy_, gc, Pixel(w->tools.fore_color));
    if (w->tools.opaque_text) {
        XSetBackground(dpy_, gc, Pixel(w->tools.back_color));
        // y is the text baseline. The image form first fills the text's box with the GC
        // background, the window's back colour.
        XDrawImageString(dpy_, win, gc, x, y, text.data(), static_cast<int>(text.size()));
    } else {
        XDrawString(dpy_, win, gc, x, y, text.data(), static_cast<int>(text.size()));
    }
}

// The window is not used, because every window draws in the one font loaded at Open. Without a
// font, every width is 0.
int MotifBackend::TextWidth(Win*, const std::string& text) {
    if (!font_)
        return 0;
    return XTextWidth(font_, text.data(), static_cast<int>(text.size()));
}

void MotifBackend::FontMetrics(Win*, int& leading, int& ascent, int& descent) {
    // Leading is a fixed 1 pixel. Ascent and descent come from the loaded font, or are 0 without
    // one.
    leading = 1;
    ascent = font_ ? font_->ascent : 0;
    descent = font_ ? font_->descent : 0;
}

} // namespace kitmotif
