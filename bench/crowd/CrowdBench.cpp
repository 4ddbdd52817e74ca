// The crowd benchmark: N allied capsules walking at N/4 enemies over a ground slab, three feeler
// rays per ally per frame, through the engine and through Bullet alone (the floor).
//
//   crowd_bench [--mode engine|floor] [--n 100,500,...] [--repeat R] [--clock cpu|wall]
//
// --mode floor (the default) runs both and gives each floor line the engine/floor ratio;
// --mode engine runs the engine alone. Each figure is the best of R runs (3 by default), the
// two ways taking turns so that a busy machine weighs on both alike. Times are the thread's
// CPU time unless --clock wall.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "CrowdScenario.h"
#include "bench/common/SizeList.h"


namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: crowd_bench [--mode engine|floor] [--n 100,500,1000,2000,5000] [--repeat R] [--clock cpu|wall]\n");
  return 2;
}

void Keep(crowd::Result& best, const crowd::Result& r, bool first) {
  if (first || r.msPerFrame < best.msPerFrame) best = r;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = "floor";
  std::vector<int> sizes = {100, 500, 1000, 2000, 5000};
  int repeat = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (arg == "--mode" && (value == "engine" || value == "floor")) {
      mode = value;
    } else if (arg == "--n") {
      sizes = ParseSizeList(value);
      if (sizes.empty()) return Usage();
    } else if (arg == "--clock" && (value == "cpu" || value == "wall")) {
      crowd::gClock = value == "cpu" ? crowd::Clock::Cpu : crowd::Clock::Wall;
    } else if (arg == "--repeat" && std::atoi(value.c_str()) > 0) {
      repeat = std::atoi(value.c_str());
    } else {
      return Usage();
    }
  }
  const bool floor = mode == "floor";

  std::map<int, crowd::Result> engine, bullet;
  for (int n : sizes) {
    for (int r = 0; r < repeat; ++r) {
      Keep(engine[n], crowd::RunEngine(n), r == 0);
      if (floor) Keep(bullet[n], crowd::RunFloor(n), r == 0);
    }
    std::fprintf(stderr, "N=%d done\n", n);
  }

  std::printf("# crowd: %d timed frames of 1/60 s after %d warm-up frames, best of %d runs, %s time\n",
              crowd::kTimedFrames, crowd::kWarmupFrames, repeat, crowd::gClock == crowd::Clock::Cpu ? "cpu" : "wall");
  std::printf("# engine: scene objects, components, PhysicsWorld, Raycast\n");
  for (int n : sizes)
    std::printf("N=%d frames=%d ms_per_frame=%.4f hits=%lld allocs_per_frame=%.2f\n", n, crowd::kTimedFrames,
                engine[n].msPerFrame, static_cast<long long>(engine[n].hits), engine[n].allocationsPerFrame);
  if (floor) {
    std::printf("# floor: the same bodies and rays through Bullet directly\n");
    for (int n : sizes)
      std::printf("N=%d frames=%d ms_per_frame=%.4f hits=%lld ratio=%.3f\n", n, crowd::kTimedFrames,
                  bullet[n].msPerFrame, static_cast<long long>(bullet[n].hits),
                  engine[n].msPerFrame / bullet[n].msPerFrame);
  }
  if (engine.count(500) && engine.count(5000))
    std::printf("# engine growth: ms_per_frame at 5000 / at 500 = %.2f\n", engine[5000].msPerFrame / engine[500].msPerFrame);
  return 0;
}
