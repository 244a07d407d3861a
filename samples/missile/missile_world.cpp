// Skyrend's world: placing and recharging the cities, the player's shots, the enemies' arrival, and the
// flight, impacts, splits, chain reactions and explosions of every missile.
#include "samples/missile/missile_world.h"

#include <cmath>
#include <cstdlib>

#include "engine/runtime/windx.h"
#include "platform/crt/crt.h"

int32_t fieldWidth = 0;
int32_t fieldHeight = 0;
int32_t groundY = 0;
float helpFade = 1.0f;

City cities[CityCount];
Missile missiles[MaxMissiles];
int32_t missileCount = 0;

namespace {

constexpr float ChargePerCycle = 0.005f;
constexpr float SinkPerCycle = 0.01f;
// A city at or below this health is gone: it neither fires nor is hit, nor keeps the battle going.
constexpr float GoneHealth = -0.25f;
constexpr float HitDamage = 0.1f;
// What a shot costs its city, divided by the city's size: more than a full charge for every city.
constexpr float ShotCost = 72.0f;
constexpr float DegreesToRadians = 0.017453292f;

// Explosions grow fast at first and slower later; their drift is damped.
constexpr float BlastStart = 1.5f;
constexpr float BlastGrowthDivisor = 5.0f;
constexpr float BlastGrowthFloor = 0.01f;
constexpr float BlastDampX = 0.925f;
constexpr float BlastDampY = 0.875f;
// Past this share of its size an explosion no longer sets off other missiles.
constexpr float ChainingShare = 0.875f;

// The blast a hit city throws up from its base.
constexpr float CityBlastRise = -2.5f;
constexpr float CityBlastStart = 3.0f;
constexpr float CityBlastSize = 140.0f;

// An enemy missile splits on average once in this many cycles of flight.
constexpr int SplitOdds = 2048;
constexpr int EnemyPeriod = 160;

int StrongestChannel(int r, int g, int b) {
    if (r >= g && r >= b) {
        return 0;
    }
    if (g >= r && g >= b) {
        return 1;
    }
    return 2;
}

// The cities' sizes follow a sine arch: small at the sides, large in the middle.
int CitySize(int x) {
    const float degrees = static_cast<float>(x) / static_cast<float>(fieldWidth) * 180.0f;
    const float radians = degrees * DegreesToRadians;
    return ((static_cast<int>(std::sin(radians) * 32.0f) + 48) * 5) / 7;
}

// Appends a copy of `missile` while the table has room; whether it did.
bool AppendMissile(const Missile& missile) {
    if (missileCount >= MaxMissiles) {
        return false;
    }
    missiles[missileCount] = missile;
    ++missileCount;
    return true;
}

void StartNewBattle() {
    InitCities();
    missileCount = 0;
    helpFade = 1.0f;
}

// An enemy at the ground: the city it lands on, if near enough, is hit and throws up a blast.
void StrikeGround(const Missile& enemy) {
    const int c = NearestCity(static_cast<int>(enemy.x), false);
    if (c == -1) {
        return;
    }
    City& city = cities[c];
    const int distance = static_cast<int>(std::fabs(enemy.x - static_cast<float>(city.x)));
    if (!(static_cast<float>(distance) < (static_cast<float>(city.size) + enemy.maxBlast) / 2.0f)) {
        return;
    }
    city.health -= HitDamage;
    // The blast's picture starts upright; it turns with the clock like every other burst.
    Missile blast{};
    blast.x = static_cast<float>(city.x);
    blast.y = static_cast<float>(city.y);
    blast.vx = 0.0f;
    blast.vy = CityBlastRise;
    blast.colorIndex = city.dominant;
    blast.owner = c;
    blast.blast = CityBlastStart;
    blast.spin = 0.0f;
    blast.maxBlast = CityBlastSize;
    AppendMissile(blast);
}

// Now and then an enemy missile splits: the copy flies off at a slightly different speed.
void MaybeSplit(const Missile& enemy) {
    if (crt::rand() % SplitOdds != 0 || missileCount >= MaxMissiles) {
        return;
    }
    Missile copy = enemy;
    const float sideways = Tesmar.GetRandomFloat(-0.1f, 0.1f);
    const float sidewaysScale = Tesmar.GetRandomFloat(0.5f, 1.25f);
    const float downwardScale = Tesmar.GetRandomFloat(0.75f, 1.25f);
    copy.vx = (copy.vx + sideways) * sidewaysScale;
    copy.vy = copy.vy * downwardScale;
    AppendMissile(copy);
}

// Whether a young explosion covers (x, y).
bool InsideYoungBlast(float x, float y) {
    for (int j = 0; j < missileCount; ++j) {
        const Missile& other = missiles[j];
        if (!(other.blast > 0.0f && other.blast < ChainingShare * other.maxBlast)) {
            continue;
        }
        const float dx = x - other.x;
        const float dy = y - other.y;
        if (dx * dx + dy * dy < other.blast * other.blast) {
            return true;
        }
    }
    return false;
}

// Whether the flying missile in slot i explodes this cycle; may append a split or a city blast.
bool ExplodesInFlight(int i) {
    const Missile& missile = missiles[i];
    bool explode = false;
    if (missile.owner >= 0) {
        explode = missile.vy >= 0.0f || missile.y < 0.0f;
    } else if (missile.y >= static_cast<float>(groundY)) {
        explode = true;
        StrikeGround(missile);
    } else {
        MaybeSplit(missile);
    }
    return explode || InsideYoungBlast(missiles[i].x, missiles[i].y);
}

// Grows the explosion in slot i; whether it has ended.
bool GrowBlast(Missile& missile) {
    missile.vx *= BlastDampX;
    missile.vy *= BlastDampY;
    missile.blast += missile.maxBlast / BlastGrowthDivisor / missile.blast + BlastGrowthFloor;
    return missile.blast > missile.maxBlast;
}

}  // namespace

Vector2F& Vector2F::Scale(float s) {
    x *= s;
    y *= s;
    return *this;
}

Vector2F& Vector2F::Normalize() {
    const float length = std::sqrt(x * x + y * y);
    if (length != 0.0f) {
        x /= length;
        y /= length;
    }
    return *this;
}

int GroundLine(int height) {
    // The product is taken at full precision from the single-precision constant 0.9 (0.899999976),
    // then truncated: 539 for a height of 600, where a single-precision product would round to 540.
    constexpr float GroundShare = 0.9f;
    return static_cast<int>(height * static_cast<double>(GroundShare));
}

Vector2F LaunchVelocity(int dx, int dy) {
    const float vy = -std::sqrt(std::fabs(static_cast<float>(-2 * dy) * gravity));
    if (vy == 0.0f) {
        // A target level with the start has no ballistic path: no speed rather than an infinite one.
        return Vector2F(0.0f, 0.0f);
    }
    const float vx = static_cast<float>(-dx) * gravity / vy;
    return Vector2F(vx, vy);
}

void InitCities() {
    for (int i = 0; i < CityCount; ++i) {
        City& city = cities[i];
        city.x = static_cast<int>(static_cast<float>(i + 1) / 8.0f * static_cast<float>(fieldWidth));
        city.y = groundY;
        city.size = CitySize(city.x);
        city.health = 1.0f;
        city.charge = 0.0f;
        const int r = Tesmar.GetRandomInt(96, 255);
        const int g = Tesmar.GetRandomInt(96, 255);
        const int b = Tesmar.GetRandomInt(96, 255);
        const int sum = r + g + b;
        city.color = CornerColors(r * 512 / sum, g * 512 / sum, b * 512 / sum);
        city.dominant = StrongestChannel(r, g, b);
    }
}

void UpdateCities() {
    bool anyStanding = false;
    for (City& city : cities) {
        if (city.charge < 1.0f) {
            city.charge += ChargePerCycle;
            if (city.charge > 1.0f) {
                city.charge = 1.0f;
            }
        }
        if (city.health > GoneHealth && city.health < 1.0f) {
            city.health -= SinkPerCycle;
        }
        anyStanding = anyStanding || city.health > GoneHealth;
    }
    if (!anyStanding) {
        StartNewBattle();
    }
}

int NearestCity(int x, bool chargedOnly) {
    int best = 99999;
    int nearest = -1;
    for (int i = 0; i < CityCount; ++i) {
        const City& city = cities[i];
        if (city.health <= 0.0f || (chargedOnly && city.charge < 1.0f)) {
            continue;
        }
        const int distance = std::abs(x - city.x);
        if (distance < best) {
            best = distance;
            nearest = i;
        }
    }
    return nearest;
}

bool FireRequested() {
    return Tesmar.IsMouseButtonPressedNow(0) || Tesmar.IsKeyPressedNow(DIK_SPACE) ||
           Tesmar.IsKeyPressedNow(DIK_X) || Tesmar.IsMouseButtonDown(1) || Tesmar.IsKeyDown(DIK_C) ||
           Tesmar.IsAltDown();
}

bool FireShot(int aimX, int aimY) {
    if (missileCount >= MaxMissiles) {
        return false;
    }
    const int c = NearestCity(aimX, true);
    if (c == -1) {
        return false;
    }
    City& city = cities[c];
    Missile shot{};
    shot.x = static_cast<float>(city.x + city.barrelDx);
    shot.y = static_cast<float>(city.y + city.barrelDy);
    const Vector2F velocity = LaunchVelocity(static_cast<int>(static_cast<float>(aimX) - shot.x),
                                             static_cast<int>(static_cast<float>(aimY) - shot.y));
    shot.vx = velocity.x;
    shot.vy = velocity.y;
    shot.owner = c;
    shot.blast = 0.0f;
    shot.maxBlast = Tesmar.GetRandomFloat(64.0f, 96.0f);
    shot.colorIndex = city.dominant;
    city.charge -= ShotCost / static_cast<float>(city.size);
    return AppendMissile(shot);
}

void SpawnEnemy() {
    if (missileCount >= MaxMissiles) {
        return;
    }
    Missile enemy{};
    enemy.x = Tesmar.GetRandomFloat(32.0f, static_cast<float>(fieldWidth - 32));
    enemy.y = 0.0f;
    enemy.vy = Tesmar.GetRandomFloat(0.3f, 1.0f);
    enemy.vx = Tesmar.GetRandomFloat(0.0f, 1.5f) * enemy.vy;
    if (enemy.x > static_cast<float>(fieldWidth / 2)) {
        enemy.vx = -enemy.vx;
    }
    enemy.owner = EnemyOwner;
    enemy.blast = 0.0f;
    enemy.maxBlast = Tesmar.GetRandomFloat(80.0f, 128.0f);
    enemy.colorIndex = 0;
    AppendMissile(enemy);
}

void FireAndSpawn() {
    if (FireRequested()) {
        FireShot(Tesmar.GetMouseX(), Tesmar.GetMouseY());
    }
    if ((Tesmar.GetTotalCycles() + 1) % EnemyPeriod == 0) {
        SpawnEnemy();
    }
}

void UpdateMissiles() {
    // missileCount is read afresh each time: missiles appended during the pass move later in it.
    for (int i = 0; i < missileCount; ++i) {
        Missile& missile = missiles[i];
        if (missile.owner != EnemyOwner) {
            missile.vy += gravity;
        }
        missile.x += missile.vx;
        missile.y += missile.vy;
        if (missile.blast == 0.0f) {
            if (ExplodesInFlight(i)) {
                missiles[i].spin = Tesmar.GetRandomFloat(0.0f, 360.0f);
                missiles[i].blast = BlastStart;
            }
        } else if (GrowBlast(missile)) {
            // The last live missile takes the slot; the scan goes on past it, so it moves next pass.
            --missileCount;
            missiles[i] = missiles[missileCount];
        }
    }
}
