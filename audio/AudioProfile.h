// The name-to-clip records of the two audio controllers: AudioProfile for AudioController's
// music and effect arrays, AudioClass for AppAudioController's lists.
#pragma once

#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"

using AudioClipRef = std::shared_ptr<const engine::AudioClip>;

struct AudioProfile {
    std::string name;
    AudioClipRef clip;
};

struct AudioClass {
    std::string name;
    AudioClipRef audioClip;
};
