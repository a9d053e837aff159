#include "tests/support/fake_clock.h"

#include <sys/time.h>

int FakeClock::Select(int nfds, fd_set* r, fd_set* w, fd_set* e, long timeoutMs) {
    fd_set r0, w0, e0;
    if (r) r0 = *r;
    if (w) w0 = *w;
    if (e) e0 = *e;
    struct timeval zero{0, 0};
    int n = select(nfds, r, w, e, &zero);
    if (n == 0 && timeoutMs != 0) {
        // Nothing ready: give a real peer a brief chance before declaring the
        // whole time-out spent.
        if (r) *r = r0;
        if (w) *w = w0;
        if (e) *e = e0;
        struct timeval brief{0, 20000};
        n = select(nfds, r, w, e, &brief);
        if (n == 0 && timeoutMs > 0) ms_ += timeoutMs;
    }
    return n;
}
