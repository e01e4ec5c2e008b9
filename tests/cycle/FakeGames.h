#pragma once

// Game windows as the platform treats them: messages queued for a window wait until
// its next frame, which handles them in order and reports each handled key-down and
// probe back to the key presser, as the platform reports them to the sender's thread.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "KeyPresser.h"

namespace keyloom::testing {

using Keys = std::vector<std::string>;

// Two game windows, as the tests name them.
inline constexpr WindowId kGame = 1;
inline constexpr WindowId kOtherGame = 2;

class FakeGames final : public TargetQueue {
public:
    struct Window {
        bool open = true;
        std::optional<Refusal> refuses;  // every message is refused so
        bool dropsKeyDowns = false;      // key-downs are taken and never reach the game
        bool higherRights = false;
        bool throwsOnKeyDown = false;       // the platform's call fails with an exception
        Keys handled;                       // what the game got, in order: "down 1", "up 1", "probe"
        std::vector<int64_t> keyDownsAtUs;  // when it handled each key-down, by `clock`
    };

    Handover QueueKeyDown(WindowId window, uint8_t code) override
    {
        if (Window* w = Live(window); w && w->throwsOnKeyDown)
            throw std::runtime_error("the key-down failed");
        if (Window* w = Live(window); w && w->dropsKeyDowns && !w->refuses)
            return {Result::Queued, ++lastTicket_};
        return Queue(window, "down " + std::string(1, char(code)));
    }
    void QueueKeyUp(WindowId window, uint8_t code) override { Queue(window, "up " + std::string(1, char(code))); }
    Handover QueueProbe(WindowId window) override { return Queue(window, "probe"); }
    bool Exists(WindowId window) const override
    {
        const auto w = windows.find(window);
        return w != windows.end() && w->second.open;
    }
    bool RunsWithHigherRights(WindowId window) const override
    {
        return Exists(window) && windows.at(window).higherRights;
    }

    // One frame of `window`: handles what was queued before it began, or the first
    // `limit` of it; what the reports queue meanwhile waits for the next frame.
    void Frame(WindowId window, size_t limit = SIZE_MAX)
    {
        std::deque<Message>& queue = queues_[window];
        const size_t waiting = std::min(limit, queue.size());
        for (size_t i = 0; i < waiting; ++i) {
            const Message message = queue.front();
            queue.pop_front();
            Window& w = windows[window];
            w.handled.push_back(message.text);
            if (clock && message.text.starts_with("down"))
                w.keyDownsAtUs.push_back(clock->NowMicroseconds());
            report(message.ticket);
        }
    }

    // `window` reads its queue while still inside the handling of the first message
    // queued (a PeekMessage inside a key-down): what was queued behind that message is
    // handled, and the message itself stays first, to be reported by a later frame.
    void ReadBehindFirst(WindowId window)
    {
        std::deque<Message>& queue = queues_[window];
        if (queue.empty())
            return;
        const Message inHandling = queue.front();
        queue.pop_front();
        Frame(window, queue.size());
        queue.push_front(inHandling);
    }

    // The window closes: what was queued for it goes with it.
    void Close(WindowId window)
    {
        windows[window].open = false;
        queues_[window].clear();
    }

    Keys Queued(WindowId window)
    {
        Keys texts;
        for (const Message& m : queues_[window])
            texts.push_back(m.text);
        return texts;
    }

    // Where each handled key-down's and probe's ticket goes: the key presser.
    std::function<void(uint32_t)> report;
    const Clock* clock = nullptr;  // stamps the key-downs handled, when set
    std::map<WindowId, Window> windows;

private:
    struct Message {
        std::string text;
        uint32_t ticket;
    };

    Window* Live(WindowId window) { return Exists(window) ? &windows[window] : nullptr; }

    Handover Queue(WindowId window, std::string text)
    {
        Window* w = Live(window);
        if (!w)
            return {Result::Gone};
        if (w->refuses)
            return {Result::Refused, 0, *w->refuses};
        queues_[window].push_back({std::move(text), ++lastTicket_});
        return {Result::Queued, lastTicket_};
    }

    std::map<WindowId, std::deque<Message>> queues_;
    uint32_t lastTicket_ = 0;
};

}  // namespace keyloom::testing
