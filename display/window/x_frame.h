#pragma once
#include <memory>

#include "display/framebuffer.h"

namespace orb {

// Paints the framebuffer into an X window with plain image requests, only the part that changed
// since the last paint, and without waiting for the server: a changed second costs a request of
// a few kilobytes and no wake-up of its own. (SDL's window surface sends the whole window and
// waits for the server after every update.) The requests go on an X connection of the painter's
// own, which nothing else writes.
class XFrame {
  public:
    // `display` and `window` are Xlib's. Nothing (and SDL's surface paints) when the window's
    // visual does not take colours as red, green and blue bits in 32-bit pixels, or when the
    // painter's own connection cannot be opened.
    static std::unique_ptr<XFrame> open(void* display, unsigned long window);
    ~XFrame();

    // Shows `frame` in a window of the given size: the 4:3 picture scaled as frameView places
    // it, black around it. `whole`: paint everything (the window was exposed or resized). A
    // small change waits in the painter's buffer until `flush`, when the program blocks or takes
    // input: the server, woken by it, then runs while ORB sleeps.
    void show(const Framebuffer& frame, int windowWidth, int windowHeight, bool whole);
    // True when `frame` is what the window shows.
    bool shows(const Framebuffer& frame) const;
    // Paints again what was shown last, whole (the window was exposed or resized).
    void repaint(int windowWidth, int windowHeight);
    // The painter's connection, to be watched for reading while the program waits; -1 once it
    // was lost. `drain` reads what came (errors of requests on a destroyed window, notices to
    // every client) and drops it.
    int socket() const;
    void flush();
    void drain();

  private:
    struct Impl;
    explicit XFrame(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace orb
