#include "device/poseInput.h"

PoseInput::PoseInput() {
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (Copy& copy : copies_) store(copy, identity, 0);
}

// Each value is stored with release and loaded with acquire: a reader that
// sees any value of a write also sees the count that write began with.
void PoseInput::store(Copy& copy, const float transform[16], int buttons) {
    for (int i = 0; i < 16; ++i) copy.transform[i].store(transform[i], std::memory_order_release);
    copy.buttons.store(buttons, std::memory_order_release);
}

void PoseInput::write(const float transform[16], int buttons) {
    std::lock_guard<std::mutex> lock(writerMutex_);
    for (Copy& copy : copies_) {
        // Publishes the copy written before, and turns readers away from
        // this one before it changes.
        sequence_.fetch_add(1, std::memory_order_release);
        store(copy, transform, buttons);
    }
}

void PoseInput::read(float transform[16], int& buttons) const {
    for (;;) {
        unsigned before = sequence_.load(std::memory_order_acquire);
        const Copy& copy = copies_[before & 1];
        for (int i = 0; i < 16; ++i) transform[i] = copy.transform[i].load(std::memory_order_acquire);
        buttons = copy.buttons.load(std::memory_order_acquire);
        // Unchanged: no write turned to this copy while it was read.
        if (sequence_.load(std::memory_order_relaxed) == before) return;
    }
}
