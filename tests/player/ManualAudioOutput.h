// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "player/AudioOutput.h"
#include "player/MediaPlayer.h"

#include <algorithm>
#include <cmath>
#include <vector>

// An output whose time the test moves by hand: advance(ms) pulls that much
// sound from every voice, as a sound device would in that time. Nothing
// happens between calls, and each pull first waits until the voice has
// decoded what is asked of it, so positions are exact and tests
// deterministic.
class ManualAudioOutput : public AudioOutput
{
public:
    void prepare() override { ++prepared; }
    void addVoice(AudioVoice *voice) override
    {
        if (failing)
            throw PlayerError(QStringLiteral("The sound device could not be opened: test"));
        if (std::find(m_voices.begin(), m_voices.end(), voice) == m_voices.end())
            m_voices.push_back(voice);
    }
    void removeVoice(AudioVoice *voice) override
    {
        m_voices.erase(std::remove(m_voices.begin(), m_voices.end(), voice), m_voices.end());
    }

    // Plays `ms` milliseconds. The mixed sound is kept in `recorded` when
    // `record` is set.
    void advance(int ms) { advanceFrames(qint64(ms) * kRate / 1000); }
    void advanceFrames(qint64 frames)
    {
        std::vector<float> block;
        while (frames > 0) {
            const int n = int(std::min<qint64>(frames, 1024));
            block.assign(size_t(n) * kChannels, 0.0f);
            m_voices.erase(std::remove_if(m_voices.begin(), m_voices.end(),
                                          [&](AudioVoice *v) {
                                              v->waitForFrames(n);
                                              return !v->mixInto(block.data(), n);
                                          }),
                           m_voices.end());
            for (float s : block)
                peak = std::max(peak, std::fabs(s));
            if (record)
                recorded.insert(recorded.end(), block.begin(), block.end());
            frames -= n;
        }
    }

    int voices() const { return int(m_voices.size()); }

    int prepared = 0;
    bool failing = false;
    bool record = false;
    std::vector<float> recorded;
    float peak = 0;

private:
    std::vector<AudioVoice *> m_voices;
};
