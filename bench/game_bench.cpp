// The whole game on a real stage with big crowds: the game boots from data/, an ordinary level
// (one level completed) is started with a swipe, and the autoplay bot plays it — steering the
// cannon through the gates, the fortresses sending their batches. On top of the cannon's own
// shots the benchmark fires extra soldiers through the cannon's spawn (spread across the road's
// width) and sends extra zombie batches through the fortresses, until about N units walk, cast
// their feelers and fight; the fortresses are made tough enough that the stage lasts.
//
//   game_bench [--n 200,1000,3000,5000] [--frames F] [--repeat R] [--perf-control FIFO]
//
// Each N runs R times (3 by default), each in its own process so its peak memory is its own; the
// fastest run is reported. One line per N: wall and CPU
// milliseconds per frame, CPU microseconds per unit and frame, the crowd during the timed frames,
// and the peak resident memory. The last lines give the growth of the CPU time per frame from
// each N to the next, and that over the growth of the crowd: 1 means the cost per unit stays
// flat. CPU time, because on a busy machine the wall clock also counts other programs.
//
// Headless, nothing is drawn: the frame's draw plan is not built either (render_bench measures
// that), so these figures compare with the crowd benchmark's, which draws nothing.
//
// --perf-control FIFO writes "enable" to FIFO before the timed frames and "disable" after, for
// `perf record --control fifo:FIFO -D -1`: the profile then holds the timed frames only, without
// the boot and the gathering of the crowd (scripts/profile-game does this).

#include <sys/resource.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/SizeList.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/render/RenderSystem.h"
#include "game/Boot.h"
#include "game/automation/AutoPlayer.h"
#include "game/core/GameManager.h"
#include "game/fortress/NPCFortress.h"
#include "game/level/RoadNode.h"
#include "game/player/Player.h"
#include "game/ui/ObjectPool.h"
#include "game/units/NPC.h"

namespace {
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWarmUpLimitFrames = 60 * 60;  // a minute of game time to build the crowd
constexpr int kToughFortress = 1000000;

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Result {
  double msPerFrame = 0;
  double cpuMsPerFrame = 0;
  double meanUnits = 0;
  int minUnits = 0, maxUnits = 0;
  int coinsPeak = 0;    ///< most coin images in flight at once
  int coinsForced = 0;  ///< calls whose coins were credited without flying: the pool was empty
  long peakKiB = 0;
};

/// Coin images in flight: the interface's pool's active copies.
int CoinsInFlight(engine::Scene& scene) {
  int flying = 0;
  scene.ForEachObjectOfType<Utils::ObjectPool>([&](Utils::ObjectPool& pool) {
    for (const auto& image : pool.pooled())
      if (image && image->activeSelf()) ++flying;
  });
  return flying;
}

struct Crowd {
  int allied = 0, enemies = 0;
};

Crowd Count(engine::Scene& scene, GameManager& gm) {
  Crowd c;
  scene.ForEachObjectOfType<NPC>([&](NPC& unit) {
    if (unit.CompareTag(gm.tagKeys.TAG_ALLY)) ++c.allied;
    else if (unit.CompareTag(gm.tagKeys.TAG_ENEMY)) ++c.enemies;
  });
  return c;
}

/// Keeps the crowd near its target: three quarters allied, a quarter zombies.
void TopUp(engine::Scene& scene, GameManager& gm, int target, int frame) {
  Player* cannon = gm.player.get();
  RoadNode* node = gm.GetCurrentNode(0);
  if (!cannon || !node || gm.gameState() != GameStates::gameplay) return;
  const Crowd c = Count(scene, gm);
  const int alliedWanted = target * 3 / 4, enemiesWanted = target - alliedWanted;
  // The gates multiply what is fired, so only a share of the shortfall is fired each frame, and at
  // most a few dozen units, as a burst of shots would come.
  const int shortfall = alliedWanted * 7 / 10 - c.allied;
  const int shots = std::min(std::max(0, shortfall) / 20 + (shortfall > 0), std::max(2, target / 150));
  engine::Random& random = scene.random();
  for (int i = 0; i < shots; ++i) {
    const size_t before = scene.FindObjectsOfType<NPC>().size();
    cannon->NpcSpawn(MobType::NormalGuy);
    std::vector<NPC*> units = scene.FindObjectsOfType<NPC>();
    if (units.size() == before) break;
    // The newest unit is the last made; spread the burst over the road's width and the first
    // stretch of road, so the crowd is not one heap at the muzzle.
    engine::Transform& t = units.back()->transform();
    t.SetPosition(t.position() + cannon->transform().right() * random.Range(-1.7f, 1.7f) +
                  cannon->transform().forward() * random.Range(0.0f, 4.0f));
  }
  // Zombie batches, one unit per frame each, from every standing fortress.
  if (frame % 30 == 0 && c.enemies < enemiesWanted)
    for (const auto& entry : node->forts)
      if (entry)
        if (NPCFortress* fortress = entry->GetComponent<NPCFortress>()) {
          EnemyBatch batch;
          batch.totalSoldiers = std::max(1, (enemiesWanted - c.enemies) / 8);
          batch.fastSpawn = true;
          batch.spawnerMinOffset = -1.6f;
          batch.spawnerMaxOffset = 1.6f;
          fortress->StartSequence(fortress->SpawnNPCsByBatch(batch));
        }
}

/// Tells a waiting `perf record --control` to start or stop sampling; nothing without a FIFO.
void PerfControl(const std::string& fifo, const char* command) {
  if (fifo.empty()) return;
  if (FILE* f = std::fopen(fifo.c_str(), "w")) {
    std::fprintf(f, "%s\n", command);
    std::fclose(f);
  }
}

std::string gPerfFifo;

Result Run(int target, int frames) {
  engine::Prefs prefs;
  prefs.SetInt("totalLevelCompleted", 1);  // an ordinary level, past the tutorial
  engine::SceneOptions options;
  options.seed = 5;
  engine::Scene scene(options);
  scene.SetService(&prefs);
  if (!BootGame(scene)) std::exit(1);
  engine::RenderSystem::Of(scene).planWithoutBackend = false;
  AutoPlayer bot;
  int frame = 0;
  const auto tick = [&] {
    bot.BeforeFrame(scene);
    scene.Tick(kFrame);
    ++frame;
  };
  // Boot, the bot's swipe, the cannon's walk to the first node.
  while (frame < kWarmUpLimitFrames) {
    tick();
    GameManager* gm = GameManager::instance.get();
    if (gm && gm->gameState() == GameStates::gameplay) break;
  }
  GameManager& gm = *GameManager::instance;
  if (gm.gameState() != GameStates::gameplay) {
    std::fprintf(stderr, "game_bench: the level never started\n");
    std::exit(1);
  }
  if (RoadNode* node = gm.GetCurrentNode(0))
    for (const auto& entry : node->forts)
      if (entry)
        if (NPCFortress* fortress = entry->GetComponent<NPCFortress>()) fortress->SetHealth(kToughFortress);

  // Build the crowd.
  while (frame < kWarmUpLimitFrames) {
    TopUp(scene, gm, target, frame);
    tick();
    const Crowd c = Count(scene, gm);
    if (c.allied + c.enemies >= target * 9 / 10) break;
  }
  if (gm.gameState() != GameStates::gameplay) {
    std::fprintf(stderr, "game_bench: the stage ended while the crowd was gathering\n");
    std::exit(1);
  }

  Result r;
  r.minUnits = 1 << 30;
  double units = 0, seconds = 0, cpuSeconds = 0;
  int forced = 0;
  const engine::Log::SinkId sink = engine::Log::AddSink([&](engine::LogLevel, std::string_view text) {
    if (text.starts_with("The pool is not ready yet")) ++forced;
  });
  PerfControl(gPerfFifo, "enable");
  for (int i = 0; i < frames; ++i) {
    TopUp(scene, gm, target, frame);  // outside the timing: the benchmark's own feeding
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuSeconds();
    tick();
    cpuSeconds += ThreadCpuSeconds() - cpuStart;
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Crowd c = Count(scene, gm);
    const int n = c.allied + c.enemies;
    units += n;
    r.minUnits = std::min(r.minUnits, n);
    r.maxUnits = std::max(r.maxUnits, n);
    r.coinsPeak = std::max(r.coinsPeak, CoinsInFlight(scene));
  }
  PerfControl(gPerfFifo, "disable");
  engine::Log::RemoveSink(sink);
  r.coinsForced = forced;
  r.msPerFrame = seconds * 1000.0 / frames;
  r.cpuMsPerFrame = cpuSeconds * 1000.0 / frames;
  r.meanUnits = units / frames;
  return r;
}

/// Run(n, frames) in a child process, so that its peak memory is its own.
bool RunInChild(int n, int frames, Result& r) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return false;
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    close(pipeFds[0]);
    const Result mine = Run(n, frames);
    char line[256];
    const int len = std::snprintf(line, sizeof line, "%f %f %f %d %d %d %d\n", mine.msPerFrame, mine.cpuMsPerFrame,
                                  mine.meanUnits, mine.minUnits, mine.maxUnits, mine.coinsPeak, mine.coinsForced);
    if (write(pipeFds[1], line, static_cast<size_t>(len)) != len) _exit(1);
    _exit(0);
  }
  close(pipeFds[1]);
  char buffer[256] = {};
  const ssize_t got = read(pipeFds[0], buffer, sizeof buffer - 1);
  close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(buffer, "%lf %lf %lf %d %d %d %d", &r.msPerFrame, &r.cpuMsPerFrame, &r.meanUnits, &r.minUnits,
                  &r.maxUnits, &r.coinsPeak, &r.coinsForced) != 7)
    return false;
  r.peakKiB = usage.ru_maxrss;
  return true;
}

int Usage() {
  std::fprintf(stderr, "usage: game_bench [--n 200,1000,3000,5000] [--frames F] [--repeat R] [--perf-control FIFO]\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {200, 1000, 3000, 5000};
  int frames = 600;
  int repeat = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (arg == "--n") {
      sizes = ParseSizeList(value);
      if (sizes.empty()) return Usage();
    } else if (arg == "--frames" && std::atoi(value.c_str()) > 0) {
      frames = std::atoi(value.c_str());
    } else if (arg == "--repeat" && std::atoi(value.c_str()) > 0) {
      repeat = std::atoi(value.c_str());
    } else if (arg == "--perf-control") {
      gPerfFifo = value;
    } else {
      return Usage();
    }
  }
  engine::Log::SetConsoleLevel(engine::LogLevel::Error);
  std::printf("# game: an ordinary level of data/ played by the bot, %d timed frames of 1/60 s, best of %d runs\n",
              frames, repeat);
  std::fflush(stdout);
  std::vector<std::pair<double, double>> measured;  // mean units, ms per frame
  for (int n : sizes) {
    // The same run R times, each in a fresh process; the fastest counts (the runs repeat
    // exactly, so what differs between them is only what else the machine was doing).
    Result r;
    r.cpuMsPerFrame = -1;
    for (int attempt = 0; attempt < repeat; ++attempt) {
      Result one;
      if (!RunInChild(n, frames, one)) {
        std::fprintf(stderr, "game_bench: the run with N=%d failed\n", n);
        return 1;
      }
      if (r.cpuMsPerFrame < 0 || one.cpuMsPerFrame < r.cpuMsPerFrame) r = one;
    }
    std::printf(
        "N=%d units_mean=%.0f units_min=%d units_max=%d ms_per_frame=%.3f cpu_ms_per_frame=%.3f us_per_unit=%.2f "
        "peak_MiB=%.1f coins_peak=%d coins_forced=%d\n",
        n, r.meanUnits, r.minUnits, r.maxUnits, r.msPerFrame, r.cpuMsPerFrame,
        r.cpuMsPerFrame * 1000.0 / std::max(1.0, r.meanUnits), static_cast<double>(r.peakKiB) / 1024.0, r.coinsPeak,
        r.coinsForced);
    std::fflush(stdout);
    measured.emplace_back(r.meanUnits, r.cpuMsPerFrame);
  }
  // Each N over the one before; then the largest over each smaller one further back.
  const auto growth = [&](size_t to, size_t from) {
    const double timeRatio = measured[to].second / measured[from].second;
    const double crowdRatio = measured[to].first / std::max(1.0, measured[from].first);
    std::printf("N=%d/N=%d time_ratio=%.2f crowd_ratio=%.2f cost_per_unit_growth=%.2f\n", sizes[to], sizes[from],
                timeRatio, crowdRatio, timeRatio / crowdRatio);
  };
  for (size_t i = 1; i < measured.size(); ++i) growth(i, i - 1);
  for (size_t i = 0; i + 2 < measured.size(); ++i) growth(measured.size() - 1, i);
  return 0;
}
