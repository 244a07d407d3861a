// The rules' and the input's sounds: each one of the game's sound effects, played by the engine,
// centred.
#include "engine/media/sound.h"
#include "engine/runtime/windx.h"
#include "samples/puzzle/puzzle_assets.h"
#include "samples/puzzle/puzzle_rules.h"

void PlayRulesSound(RulesSound sound, float frequency) {
    switch (sound) {
        case RulesSound::GameOver:
            // Not restarted: a game-over sound still playing goes on where it is.
            Tesmar.PlaySoundEffect(&assets.gameover, 0, 1.0f, 0.0f, frequency);
            break;
        case RulesSound::Poof:
            Tesmar.PlaySoundEffect(&assets.poof, SOUND_RESTART, 1.0f, 0.0f, frequency);
            break;
        case RulesSound::Stick:
            Tesmar.PlaySoundEffect(&assets.stick, SOUND_RESTART, 1.0f, 0.0f, frequency);
            break;
        case RulesSound::Spin:
            Tesmar.PlaySoundEffect(&assets.spin, SOUND_RESTART, 0.4f, 0.0f, frequency);
            break;
    }
}
