#include "device/poseInput.h"

PoseInput::PoseInput() {
    for (int i = 0; i < 16; ++i) transform_[i].store(i % 5 == 0 ? 1.0f : 0.0f, std::memory_order_relaxed);
}

void PoseInput::write(const float transform[16], int buttons) {
    std::lock_guard<std::mutex> lock(writerMutex_);
    unsigned s = sequence_.load(std::memory_order_relaxed);
    sequence_.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (int i = 0; i < 16; ++i) transform_[i].store(transform[i], std::memory_order_relaxed);
    buttons_.store(buttons, std::memory_order_relaxed);
    sequence_.store(s + 2, std::memory_order_release);
}

void PoseInput::read(float transform[16], int& buttons) const {
    for (;;) {
        unsigned before = sequence_.load(std::memory_order_acquire);
        if (before % 2 != 0) continue;
        for (int i = 0; i < 16; ++i) transform[i] = transform_[i].load(std::memory_order_relaxed);
        buttons = buttons_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (sequence_.load(std::memory_order_relaxed) == before) return;
    }
}
