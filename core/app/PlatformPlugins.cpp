/*
 * Keeps the host's window frame and audio player factory in two process-wide slots, where a later
 * registration replaces the earlier one.
 */
#include "core/app/PlatformPlugins.h"

#include <stdexcept>

namespace {
// The frame is kept as a plain pointer: the registrant owns it.
WindowFrame*& registeredFrame() {
    static WindowFrame* frame = nullptr;
    return frame;
}
AudioPlayerFactory& registeredFactory() {
    static AudioPlayerFactory factory;
    return factory;
}
}  // namespace

void registerWindowFrame(WindowFrame* frame) { registeredFrame() = frame; }
void registerAudioPlayerFactory(AudioPlayerFactory factory) { registeredFactory() = std::move(factory); }
WindowFrame* windowFrame() { return registeredFrame(); }

std::unique_ptr<AudioPlayer> createAudioPlayer() {
    if (!registeredFactory()) throw std::logic_error("no audio player registered");
    return registeredFactory()();
}
