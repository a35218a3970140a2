// Renders the desktop icon's SVG to a square PNG at build time, with SDL2_image's own SVG
// reader (the one the game draws its art with): render_icon IN.svg SIZE OUT.png
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: render_icon IN.svg SIZE OUT.png\n");
        return 2;
    }
    const int size = std::atoi(argv[2]);
    if (size <= 0) {
        std::fprintf(stderr, "render_icon: SIZE must be a positive number of pixels, not '%s'\n", argv[2]);
        return 2;
    }
    SDL_RWops* in = SDL_RWFromFile(argv[1], "rb");
    if (!in) {
        std::fprintf(stderr, "render_icon: cannot open %s: %s\n", argv[1], SDL_GetError());
        return 1;
    }
    SDL_Surface* icon = IMG_LoadSizedSVG_RW(in, size, size);
    SDL_RWclose(in);
    if (!icon) {
        std::fprintf(stderr, "render_icon: %s is not a readable SVG: %s\n", argv[1], IMG_GetError());
        return 1;
    }
    const int status = IMG_SavePNG(icon, argv[3]);
    SDL_FreeSurface(icon);
    if (status != 0) {
        std::fprintf(stderr, "render_icon: cannot write %s: %s\n", argv[3], IMG_GetError());
        return 1;
    }
    return 0;
}
