// The performance's synthesiser made on a thread of its own: FluidSynth's settings and synthesiser
// with the first of a list of SoundFonts that loads. Loading a General MIDI SoundFont takes longer
// than the rest of DirectMusic's start-up together, so the port is opened at once and the load goes
// on beside the program until the synthesiser is first needed.
#pragma once

#include <string>
#include <thread>
#include <vector>

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;

namespace dmusic_internal {

// Whether `path` opens as a SoundFont 2 file begins: a RIFF file of the form "sfbk". FluidSynth
// still refuses one whose body is damaged, which only loading it shows.
bool LooksLikeSoundFont(const std::string& path);

class SynthesizerLoad {
  public:
    // Starts making the synthesiser, trying `soundFonts` in turn.
    explicit SynthesizerLoad(std::vector<std::string> soundFonts);
    // Waits for the thread; what it made and nobody took is deleted.
    ~SynthesizerLoad();
    SynthesizerLoad(const SynthesizerLoad&) = delete;
    SynthesizerLoad& operator=(const SynthesizerLoad&) = delete;

    // Waits for the load to end. True with the synthesiser and its settings, which are the caller's
    // from then on; false, and why, when none could be made. Once only.
    bool Take(fluid_settings_t*& settings, fluid_synth_t*& synth, std::string* error);

  private:
    void Load();
    void Wait();

    std::vector<std::string> soundFonts;
    // Written by the thread only, read only after it was joined.
    fluid_settings_t* madeSettings = nullptr;
    fluid_synth_t* madeSynth = nullptr;
    std::string failure;
    std::thread thread;
};

}  // namespace dmusic_internal
