// The least a game can do to show a frame, as the yardstick of the start-up benchmark: a window
// and renderer made as the game's window makes them, one 512 x 384 5-6-5 frame uploaded to a
// streaming texture and presented. With --60hz it goes on presenting a new frame 60 times a
// second, for the idle measure. Like the game, it appends the monotonic time of its first
// presented frame to the file LMV_FRAME_LOG names, and ends on the window's close or SIGTERM.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

const int FrameWidth = 512;
const int FrameHeight = 384;
const long FramePeriodNs = 1000000000L / 60;

void LogFrame()
{
    const char* path = std::getenv("LMV_FRAME_LOG");
    if (!path || !*path)
        return;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%lld\n", (long long)now.tv_sec * 1000000 + now.tv_nsec / 1000);
        std::fclose(f);
    }
}

// A picture that changes from frame to frame, so that every upload carries new pixels.
void Paint(std::vector<uint16_t>& frame, int n)
{
    for (int y = 0; y < FrameHeight; y++)
        for (int x = 0; x < FrameWidth; x++)
            frame[size_t(y) * FrameWidth + x] = uint16_t((x + n) * 0x21 ^ (y << 5));
}

void Advance(timespec& t, long ns)
{
    t.tv_nsec += ns;
    while (t.tv_nsec >= 1000000000L) {
        t.tv_nsec -= 1000000000L;
        t.tv_sec++;
    }
}

} // namespace

int main(int argc, char** argv)
{
    bool keepPresenting = argc > 1 && std::strcmp(argv[1], "--60hz") == 0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "%s\n", SDL_GetError());
        return 1;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_Window* window = SDL_CreateWindow(
        "Barewindow", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, FrameWidth, FrameHeight, SDL_WINDOW_RESIZABLE);
    if (!window) {
        std::fprintf(stderr, "%s\n", SDL_GetError());
        return 1;
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer)
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565,
                                          SDL_TEXTUREACCESS_STREAMING, FrameWidth, FrameHeight)
                                    : nullptr;
    if (!texture) {
        std::fprintf(stderr, "%s\n", SDL_GetError());
        return 1;
    }
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);

    std::vector<uint16_t> frame(size_t(FrameWidth) * FrameHeight);
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (int n = 0;; n++) {
        if (n == 0 || keepPresenting) {
            Paint(frame, n);
            SDL_UpdateTexture(texture, nullptr, frame.data(), FrameWidth * 2);
            SDL_RenderClear(renderer);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
            if (n == 0)
                LogFrame();
        }
        SDL_Event event;
        bool quit = false;
        while (SDL_PollEvent(&event))
            quit = quit || event.type == SDL_QUIT;
        if (quit)
            break;
        if (keepPresenting) {
            // Paced by the clock: a virtual screen has no vertical blank to wait for.
            Advance(next, FramePeriodNs);
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        } else {
            SDL_WaitEventTimeout(nullptr, 100);
        }
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
