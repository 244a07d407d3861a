// The synthesiser's load on its own thread: settings for the mixer's rate, one rendering core, and
// the first SoundFont of the list that FluidSynth accepts.
#include "platform/dmusic/synthesizer_load.h"

#include <dlfcn.h>
#include <fluidsynth.h>

#include <cstring>
#include <fstream>
#include <system_error>
#include <utility>

#include "platform/dsound/mixer.h"

namespace dmusic_internal {
namespace {

// FluidSynth's output level: loud enough for a General MIDI piece, with headroom for busy ones.
constexpr double SynthesizerGain = 0.4;

void QuietFluidSynthLogs() {
    static const bool done = [] {
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
        return true;
    }();
    (void)done;
}

// FluidSynth may be built with OpenMP, which loads a SoundFont's samples on a team of one thread per
// core that then spin-waits for more work: more processor time than a small SoundFont takes to load
// on one thread. While it lives, this thread's OpenMP regions run on one thread.
class SingleThreadedOpenMp {
  public:
    SingleThreadedOpenMp()
        : setThreads(reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"))),
          getThreads(reinterpret_cast<GetThreads>(dlsym(RTLD_DEFAULT, "omp_get_max_threads"))) {
        if (setThreads != nullptr && getThreads != nullptr) {
            previous = getThreads();
            setThreads(1);
        }
    }
    ~SingleThreadedOpenMp() {
        if (setThreads != nullptr && getThreads != nullptr) {
            setThreads(previous);
        }
    }
    SingleThreadedOpenMp(const SingleThreadedOpenMp&) = delete;
    SingleThreadedOpenMp& operator=(const SingleThreadedOpenMp&) = delete;

  private:
    using SetThreads = void (*)(int);
    using GetThreads = int (*)();
    SetThreads setThreads;
    GetThreads getThreads;
    int previous = 1;
};

}  // namespace

bool LooksLikeSoundFont(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char header[12] = {};
    return in.read(header, sizeof header) && std::memcmp(header, "RIFF", 4) == 0 &&
           std::memcmp(header + 8, "sfbk", 4) == 0;
}

SynthesizerLoad::SynthesizerLoad(std::vector<std::string> fonts) : soundFonts(std::move(fonts)) {
    QuietFluidSynthLogs();
    try {
        thread = std::thread([this] { Load(); });
    } catch (const std::system_error&) {
        Load();  // no thread to be had: load here, as before there was one
    }
}

SynthesizerLoad::~SynthesizerLoad() {
    Wait();
    if (madeSynth != nullptr) {
        delete_fluid_synth(madeSynth);
    }
    if (madeSettings != nullptr) {
        delete_fluid_settings(madeSettings);
    }
}

void SynthesizerLoad::Wait() {
    if (thread.joinable()) {
        thread.join();
    }
}

bool SynthesizerLoad::Take(fluid_settings_t*& settings, fluid_synth_t*& synth, std::string* error) {
    Wait();
    if (madeSynth == nullptr) {
        if (error != nullptr) {
            *error = failure;
        }
        return false;
    }
    settings = std::exchange(madeSettings, nullptr);
    synth = std::exchange(madeSynth, nullptr);
    return true;
}

void SynthesizerLoad::Load() {
    madeSettings = new_fluid_settings();
    if (madeSettings == nullptr) {
        failure = "FluidSynth settings could not be made";
        return;
    }
    fluid_settings_setnum(madeSettings, "synth.sample-rate", dsound_internal::OutputRate);
    fluid_settings_setnum(madeSettings, "synth.gain", SynthesizerGain);
    fluid_settings_setint(madeSettings, "synth.threadsafe-api", 0);  // the sequencer's mutex guards it
    // One rendering thread: the mixer pulls small blocks, too small to share out.
    fluid_settings_setint(madeSettings, "synth.cpu-cores", 1);
    madeSynth = new_fluid_synth(madeSettings);
    if (madeSynth == nullptr) {
        failure = "FluidSynth could not start";
        return;
    }
    const SingleThreadedOpenMp singleThreaded;
    for (const std::string& path : soundFonts) {
        if (fluid_synth_sfload(madeSynth, path.c_str(), 1) != FLUID_FAILED) {
            return;
        }
    }
    delete_fluid_synth(madeSynth);
    madeSynth = nullptr;
    failure = "no General MIDI SoundFont could be loaded";
}

}  // namespace dmusic_internal
