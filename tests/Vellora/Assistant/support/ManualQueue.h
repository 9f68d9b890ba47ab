#pragma once

#include "Assistant/AssistantModel.h"

#include <functional>
#include <memory>
#include <vector>

namespace vellora::test {

// A main queue whose clock the test moves by hand.
class ManualQueue {
public:
    struct Item : DelayedWork {
        double due = 0;
        std::function<void()> work;
        bool cancelled = false;
        void cancel() override { cancelled = true; }
    };

    WorkScheduler scheduler()
    {
        return [this](double seconds, std::function<void()> work) -> std::unique_ptr<DelayedWork> {
            auto item = std::make_shared<Item>();
            item->due = now + seconds;
            item->work = std::move(work);
            items.push_back(item);
            // The model owns a handle; the queue keeps the item itself, as a
            // real queue would run a cancelled item's check too late.
            struct Handle : DelayedWork {
                std::shared_ptr<Item> item;
                void cancel() override { item->cancel(); }
            };
            auto handle = std::make_unique<Handle>();
            handle->item = item;
            return handle;
        };
    }

    void advance(double seconds)
    {
        const double end = now + seconds;
        for (;;) {
            std::shared_ptr<Item> next;
            for (const auto &item : items)
                if (!item->cancelled && item->work && item->due <= end && (!next || item->due < next->due))
                    next = item;
            if (!next)
                break;
            now = next->due;
            auto work = std::move(next->work);
            next->work = nullptr;
            work();
        }
        now = end;
    }

    // Runs an item even though it was cancelled, as a late queue might.
    void runStale(size_t index)
    {
        if (auto work = items.at(index)->work) {
            items.at(index)->work = nullptr;
            work();
        }
    }

    double now = 0;
    std::vector<std::shared_ptr<Item>> items;
};

} // namespace vellora::test
