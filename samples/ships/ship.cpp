// A ship's cycle (keys, turning and banking, thrust, fire, motion, the edges), the bump between the
// two ships and the ship's picture.
#include "samples/ships/ship.h"

#include <algorithm>
#include <cmath>

#include "engine/drawing/draw_state.h"
#include "engine/runtime/windx.h"
#include "platform/dinput/key_codes.h"
#include "samples/ships/navrel.h"
#include "samples/ships/screen_pixel.h"

namespace {

// Steers, moves and draws one player's ship. Each cycle Update turns the keys into turn rate and
// speed, may hand a torpedo to the shared torpedoSystem, then moves the ship and keeps it on the
// screen. Collide runs once for the pair after both have moved, and leaves in aimX and aimY the
// marker offset that Draw uses.
constexpr float RadiansPerDegree = 0.017453292f;
constexpr float TurnDecay = 0.875f;
constexpr float Thrust = 0.4f;
constexpr float Glide = 0.9f;
constexpr float TorpedoSpeed = 20;
constexpr int ReloadCycles = 3;  // fire once reload is past this: every fourth cycle
constexpr float TorpedoVolume = 0.5f;
constexpr float BumpDistance = 50;
constexpr float MarkerDistance = 100;
constexpr int CellSide = 80;
constexpr int CellPitch = 81;
constexpr int CellsPerRow = 5;
constexpr int ShadowOffset = 6;
constexpr float ShipScale = 1.25f;

struct Controls {
    int left;
    int right;
    int thrust;
    int reverse;
    int fire;
};

constexpr Controls PlayerControls[2] = {
    {DIK_LEFT, DIK_RIGHT, DIK_UP, DIK_DOWN, DIK_SPACE},
    {DIK_A, DIK_D, DIK_W, DIK_S, DIK_X},
};

// -1, 0 or +1 from a pair of opposing keys; both held count as neither.
int Direction(int positiveKey, int negativeKey) {
    const bool positive = Tesmar.IsKeyDown(positiveKey);
    const bool negative = Tesmar.IsKeyDown(negativeKey);
    return positive == negative ? 0 : (positive ? 1 : -1);
}

}  // namespace

void Ship::Init(int playerNumber) {
    player = playerNumber;
    bankFrame = LevelBankFrame;
    reload = 0;
    const float width = static_cast<float>(Tesmar.GetWidth());
    const float height = static_cast<float>(Tesmar.GetHeight());
    x = player == 0 ? width / 3 : width * 2 / 3;
    y = height / 2;
    angle = player == 0 ? 0.0f : 180.0f;
    torpedoSound.LoadWav("Sounds\\torpedo.wav");
    sheet.Load("Images\\ships.gif", "Images\\ships_alpha.gif");
    sheet.ApplyColorPreset(player);
    target.Load("Images\\target.tif", true);
    target.ApplyColorPreset(player);
}

void Ship::Update() {
    const Controls& keys = PlayerControls[player & 1];

    const int turn = Direction(keys.left, keys.right);
    if (turn > 0) {
        turnRate += 1;
        bankFrame = std::min(bankFrame + 1, LastBankFrame);
    } else if (turn < 0) {
        turnRate -= 1;
        bankFrame = std::max(bankFrame - 1, 0);
    } else {
        // Without a turn the rate fades, from 8 to 7 to 6.125, while the bank returns toward level
        // one frame a cycle.
        turnRate *= TurnDecay;
        bankFrame += bankFrame < LevelBankFrame ? 1 : (bankFrame > LevelBankFrame ? -1 : 0);
    }

    // The heading is taken before this cycle's turn is added to angle, so a turn key affects
    // thrust and fire from the next cycle. Screen y grows downward, hence the minus sign in up.
    const float heading = angle * RadiansPerDegree;
    const float ahead = std::cos(heading);
    const float up = -std::sin(heading);
    const int thrust = Direction(keys.thrust, keys.reverse);
    if (thrust != 0) {
        vx += ahead * Thrust * static_cast<float>(thrust);
        vy += up * Thrust * static_cast<float>(thrust);
    } else {
        vx *= Glide;
        vy *= Glide;
    }

    // A shot sets reload to 0 and the increment below makes it 1 in the same cycle, so it reaches
    // 4 for the shot four cycles later. The torpedo starts where the ship was before this cycle's
    // move and carries the ship's velocity too.
    if (Tesmar.IsKeyDown(keys.fire) && reload > ReloadCycles) {
        torpedoSystem.Add(x, y, ahead * TorpedoSpeed + vx, up * TorpedoSpeed + vy);
        Tesmar.PlaySoundEffect(&torpedoSound, SOUND_RESTART, TorpedoVolume, 0.0f, 1.0f);
        reload = 0;
    }

    angle += turnRate;
    x += vx;
    y += vy;
    reload += 1;

    const float width = static_cast<float>(Tesmar.GetWidth());
    const float height = static_cast<float>(Tesmar.GetHeight());
    // Besides reversing the speed, each edge puts the ship back inside; left outside, it could be
    // reversed again next cycle and stick there.
    if (x < 0) {
        vx = -vx;
        x = 0;
    }
    if (y < 0) {
        vy = -vy;
        y = 0;
    }
    if (x >= width) {
        vx = -vx;
        x = width - 1;
    }
    if (y >= height) {
        vy = -vy;
        y = height - 1;
    }
}

void Ship::Collide(Ship& other) {
    aimX = other.x - x;
    aimY = other.y - y;
    const float d = std::sqrt(aimX * aimX + aimY * aimY);
    if (d > 0) {
        aimX /= d;
        aimY /= d;
    }
    // At one point the direction is (0, 0): no push, and the markers stay on the ships.
    if (d < BumpDistance) {
        // The push is a quarter of the two speeds' sum, along the line between the ships. Head on
        // at 4 and -4, s is 8 and each velocity changes by 2, to 2 and -2. Two resting ships get
        // no push, however close.
        const float s = std::sqrt(vx * vx + vy * vy) + std::sqrt(other.vx * other.vx + other.vy * other.vy);
        const float ix = -aimX * s * 0.5f / 2;
        const float iy = -aimY * s * 0.5f / 2;
        vx += ix;
        vy += iy;
        other.vx -= ix;
        other.vy -= iy;
    }
    aimX *= MarkerDistance;
    aimY *= MarkerDistance;
    // This call has now served both ships; another with the roles swapped would push them twice in
    // the cycle.
    other.aimX = -aimX;
    other.aimY = -aimY;
}

void Ship::Draw() {
    // Frame 9 is column 4 of row 1, so its cell starts at (324, 81).
    const int cellX = (bankFrame % CellsPerRow) * CellPitch;
    const int cellY = (bankFrame / CellsPerRow) * CellPitch;
    const int px = ScreenPixel(x);
    const int py = ScreenPixel(y);

    // The shadow is the same cell in half-transparent black, drawn first so that the ship covers
    // it. A heading of 90, straight up, draws the cell unturned.
    Tesmar.SetDrawColor(CornerColors(0, 0, 0, 128));
    Tesmar.SetSourceRect(cellX, cellY, cellX + CellSide, cellY + CellSide);
    Tesmar.SetDrawFlags(DRAW_CENTERED);
    Tesmar.DrawImageRotated(&sheet, px + ShadowOffset, py + ShadowOffset, angle - 90, ShipScale);

    Tesmar.SetSourceRect(cellX, cellY, cellX + CellSide, cellY + CellSide);
    Tesmar.SetDrawFlags(DRAW_CENTERED);
    Tesmar.DrawImageRotated(&sheet, px, py, angle - 90, ShipScale);

    Tesmar.SetDrawFlags(DRAW_CENTERED);
    Tesmar.DrawImage(&target, ScreenPixel(x + aimX), ScreenPixel(y + aimY));
}
