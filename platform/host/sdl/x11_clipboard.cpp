// The X11 CLIPBOARD selection for pictures: ownership taken with SDL's window on a connection of our
// own, SelectionRequest answered with TARGETS, image/png and image/bmp, and anything larger than one
// chunk sent incrementally (INCR) as the requestor deletes each piece.
#include "platform/host/sdl/x11_clipboard.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/pixel_conversion.h"

// The library's own initialisers leave fields to zero, and as a static library its other writers go
// unused: -Wextra would report both.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"
#pragma GCC diagnostic pop

namespace host {
namespace {

using Bytes = std::vector<uint8_t>;

// Pieces of an incremental transfer; well below any server's request limit.
constexpr size_t ChunkBytes = 256 * 1024;
// A requestor that stops taking pieces for this long is given up on.
constexpr int TransferTimeoutMs = 10'000;

struct Encoded {
    Bytes png;
    Bytes bmp;
};

struct Picture {
    std::vector<uint32_t> xrgb;
    int width = 0;
    int height = 0;
};

void AppendLittle(Bytes& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// 24-bit, bottom-up, rows padded to four bytes: what every picture program reads.
Bytes EncodeBmp(const std::vector<uint32_t>& xrgb, int width, int height) {
    const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = stride * static_cast<uint32_t>(height);
    Bytes out{'B', 'M'};
    AppendLittle(out, 54 + imageBytes, 4);
    AppendLittle(out, 0, 4);
    AppendLittle(out, 54, 4);
    AppendLittle(out, 40, 4);
    AppendLittle(out, static_cast<uint32_t>(width), 4);
    AppendLittle(out, static_cast<uint32_t>(height), 4);
    AppendLittle(out, 1, 2);
    AppendLittle(out, 24, 2);
    AppendLittle(out, 0, 4);  // BI_RGB
    AppendLittle(out, imageBytes, 4);
    AppendLittle(out, 2835, 4);  // 72 dpi
    AppendLittle(out, 2835, 4);
    AppendLittle(out, 0, 4);
    AppendLittle(out, 0, 4);
    for (int y = height - 1; y >= 0; --y) {
        const size_t rowStart = out.size();
        for (int x = 0; x < width; ++x) {
            AppendLittle(out, xrgb[static_cast<size_t>(y) * width + x], 3);
        }
        out.resize(rowStart + stride, 0);
    }
    return out;
}

void CollectBytes(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

Bytes EncodePng(const std::vector<uint32_t>& xrgb, int width, int height) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < xrgb.size(); ++i) {
        rgb[3 * i] = static_cast<uint8_t>(xrgb[i] >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(xrgb[i] >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(xrgb[i]);
    }
    Bytes out;
    if (stbi_write_png_to_func(CollectBytes, &out, width, height, 3, rgb.data(), width * 3) == 0) {
        out.clear();
    }
    return out;
}

// One answer being sent piece by piece to a requestor's property.
struct Transfer {
    Window requestor = 0;
    Atom property = 0;
    Atom type = 0;
    std::shared_ptr<const Bytes> data;
    size_t sent = 0;
    bool finished = false;  // the closing empty piece has gone
    uint64_t lastActivity = 0;
};

// Xlib's default error handler ends the program. A requestor that vanishes in the middle of a
// transfer makes our connection's next request fail: that is no reason to end a game, so errors
// on our connection are ignored and all others go to the handler that was there before.
Display* ownDisplay = nullptr;
XErrorHandler previousHandler = nullptr;

int IgnoreOwnErrors(Display* display, XErrorEvent* error) {
    if (display == ownDisplay || previousHandler == nullptr) {
        return 0;
    }
    return previousHandler(display, error);
}

}  // namespace

struct X11Clipboard::Connection {
    Display* display = nullptr;
    Window owner = 0;
    Atom clipboard = 0, targets = 0, incr = 0, png = 0, bmp = 0, atomType = 0;
    int wakeRead = -1, wakeWrite = -1;

    std::mutex mutex;  // guards `offered`
    std::optional<Picture> offered;
    std::atomic<bool> stopping{false};

    std::shared_ptr<const Encoded> served;  // the thread's own: what the selection holds now
    std::list<Transfer> transfers;
    std::thread thread;

    ~Connection() {
        stopping = true;
        Wake();
        if (thread.joinable()) {
            thread.join();
        }
        if (display != nullptr) {
            XCloseDisplay(display);
            ownDisplay = nullptr;
        }
        for (int fd : {wakeRead, wakeWrite}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    void Wake() const {
        const char byte = 1;
        if (wakeWrite >= 0 && write(wakeWrite, &byte, 1) < 0) {
            // A full pipe already holds a wake-up.
        }
    }

    void Run() {
        while (!stopping) {
            TakeOffer();
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                Handle(event);
            }
            DropStalledTransfers();
            XFlush(display);
            pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wakeRead, POLLIN, 0}};
            poll(fds, 2, 250);
            if ((fds[1].revents & POLLIN) != 0) {
                char drain[64];
                while (read(wakeRead, drain, sizeof drain) == static_cast<ssize_t>(sizeof drain)) {
                }
            }
        }
    }

    // Encoding happens here, on the clipboard's thread, not in the frame that pressed Print Screen.
    void TakeOffer() {
        std::optional<Picture> picture;
        {
            std::lock_guard lock(mutex);
            picture.swap(offered);
        }
        if (!picture) {
            return;
        }
        auto encoded = std::make_shared<Encoded>();
        encoded->png = EncodePng(picture->xrgb, picture->width, picture->height);
        encoded->bmp = EncodeBmp(picture->xrgb, picture->width, picture->height);
        served = std::move(encoded);
        XSetSelectionOwner(display, clipboard, owner, CurrentTime);
        if (XGetSelectionOwner(display, clipboard) != owner) {
            served.reset();
        }
    }

    void Handle(const XEvent& event) {
        switch (event.type) {
            case SelectionRequest:
                Answer(event.xselectionrequest);
                break;
            case SelectionClear:
                // Another program took the clipboard, unless this program has taken it back since
                // (the notice can come after a new picture was offered).
                if (event.xselectionclear.selection == clipboard &&
                    XGetSelectionOwner(display, clipboard) != owner) {
                    served.reset();
                }
                break;
            case PropertyNotify:
                if (event.xproperty.state == PropertyDelete) {
                    SendNextPiece(event.xproperty.window, event.xproperty.atom);
                }
                break;
            default:
                break;
        }
    }

    void Answer(const XSelectionRequestEvent& request) {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = request.display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        // Old requestors name no property: the target's name serves.
        const Atom property = request.property != None ? request.property : request.target;
        reply.property = Serve(request.requestor, property, request.target) ? property : None;
        XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    }

    bool Serve(Window requestor, Atom property, Atom target) {
        if (!served || property == None) {
            return false;
        }
        if (target == targets) {
            const Atom offeredTargets[] = {targets, png, bmp};
            XChangeProperty(display, requestor, property, atomType, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offeredTargets), 3);
            return true;
        }
        const Bytes* data = target == png ? &served->png : target == bmp ? &served->bmp : nullptr;
        if (data == nullptr || data->empty()) {
            return false;
        }
        // Share the encoded picture with the transfer, so a new offer does not cut it short.
        std::shared_ptr<const Bytes> shared(served, data);
        if (data->size() <= ChunkBytes) {
            XChangeProperty(display, requestor, property, target, 8, PropModeReplace, data->data(),
                            static_cast<int>(data->size()));
            return true;
        }
        StartIncrementalTransfer(requestor, property, target, std::move(shared));
        return true;
    }

    void StartIncrementalTransfer(Window requestor, Atom property, Atom target,
                                  std::shared_ptr<const Bytes> data) {
        XSelectInput(display, requestor, PropertyChangeMask);
        const long size = static_cast<long>(data->size());
        XChangeProperty(display, requestor, property, incr, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
        Transfer transfer;
        transfer.requestor = requestor;
        transfer.property = property;
        transfer.type = target;
        transfer.data = std::move(data);
        transfer.lastActivity = SDL_GetTicks64();
        transfers.push_back(std::move(transfer));
    }

    // The requestor deleted the property: it has read the last piece and wants the next.
    void SendNextPiece(Window requestor, Atom property) {
        for (auto it = transfers.begin(); it != transfers.end(); ++it) {
            if (it->requestor != requestor || it->property != property) {
                continue;
            }
            if (it->finished) {
                transfers.erase(it);
                return;
            }
            const size_t piece = std::min(ChunkBytes, it->data->size() - it->sent);
            XChangeProperty(display, requestor, property, it->type, 8, PropModeReplace,
                            it->data->data() + it->sent, static_cast<int>(piece));
            it->sent += piece;
            it->finished = piece == 0;  // the empty piece ends the transfer
            it->lastActivity = SDL_GetTicks64();
            if (it->finished) {
                XSelectInput(display, requestor, NoEventMask);
                transfers.erase(it);
            }
            return;
        }
    }

    void DropStalledTransfers() {
        const uint64_t now = SDL_GetTicks64();
        transfers.remove_if([now](const Transfer& t) { return now - t.lastActivity > TransferTimeoutMs; });
    }
};

std::unique_ptr<X11Clipboard> X11Clipboard::ForWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return nullptr;
    }
    auto connection = std::make_unique<Connection>();
    connection->display = XOpenDisplay(DisplayString(info.info.x11.display));
    int pipeEnds[2];
    if (connection->display == nullptr || pipe(pipeEnds) != 0) {
        return nullptr;
    }
    ownDisplay = connection->display;
    const XErrorHandler replaced = XSetErrorHandler(IgnoreOwnErrors);
    if (replaced != IgnoreOwnErrors) {
        previousHandler = replaced;
    }
    connection->wakeRead = pipeEnds[0];
    connection->wakeWrite = pipeEnds[1];
    Display* display = connection->display;
    connection->owner = info.info.x11.window;
    connection->clipboard = XInternAtom(display, "CLIPBOARD", False);
    connection->targets = XInternAtom(display, "TARGETS", False);
    connection->incr = XInternAtom(display, "INCR", False);
    connection->png = XInternAtom(display, "image/png", False);
    connection->bmp = XInternAtom(display, "image/bmp", False);
    connection->atomType = XA_ATOM;
    Connection* running = connection.get();
    connection->thread = std::thread([running] { running->Run(); });
    return std::unique_ptr<X11Clipboard>(new X11Clipboard(std::move(connection)));
}

X11Clipboard::X11Clipboard(std::unique_ptr<Connection> connection) : connection(std::move(connection)) {}

X11Clipboard::~X11Clipboard() = default;

void X11Clipboard::Offer(const PixelView& picture) {
    Picture copy{ConvertToXrgb(picture), picture.width, picture.height};
    if (copy.xrgb.empty()) {
        return;
    }
    {
        std::lock_guard lock(connection->mutex);
        connection->offered = std::move(copy);
    }
    connection->Wake();
}

}  // namespace host
