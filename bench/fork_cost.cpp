// What a fork server would pay per image before it saved anything: fork a process of the given
// size, let the child write some pages (copied on write, as an image's machine would) and exit,
// and wait for it. bench/render_bench.sh prints it beside the CPU of an image in a batch.
//   fork_cost MEGABYTES PAGES    (prints microseconds per fork, the median of 9 rounds of 50)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    return 2;
  }
  const std::size_t bytes = std::strtoul(argv[1], nullptr, 10) << 20;
  const long pages = std::strtol(argv[2], nullptr, 10);
  std::vector<char> heap(std::max<std::size_t>(bytes, 4096));
  std::memset(heap.data(), 1, heap.size());  // resident, as a batch's own memory is
  constexpr int kForks = 50;
  std::array<double, 9> rounds{};
  for (double& round : rounds) {
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < kForks; ++k) {
      const pid_t child = ::fork();
      if (child == 0) {
        for (long page = 0; page < pages; ++page) {
          heap[static_cast<std::size_t>(page) * 4096 % heap.size()] = 2;
        }
        ::_exit(0);
      }
      int status = 0;
      ::waitpid(child, &status, 0);
    }
    round = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count() /
            kForks;
  }
  std::sort(rounds.begin(), rounds.end());
  std::printf("%.1f\n", rounds[rounds.size() / 2]);
  return 0;
}
