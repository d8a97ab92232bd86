#include "Platform/SDL/SDLHost.h"

#include <vector>

namespace {

struct FHandler {
  int Id;
  FSDLEventHandler Handle;
};

bool GStarted = false;
int GNextId = 1;
std::vector<FHandler> GHandlers;

}  // namespace

bool HostSDLInit(uint32_t Subsystems, std::string* Error) {
  if (!GStarted) {
    // The platform's signal watcher turns SIGINT and SIGTERM into the power button.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Game controllers keep working while the window is not in front.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_Init(0) != 0) {
      if (Error) *Error = SDL_GetError();
      return false;
    }
    GStarted = true;
  }
  if (Subsystems && SDL_InitSubSystem(Subsystems) != 0) {
    if (Error) *Error = SDL_GetError();
    return false;
  }
  return true;
}

void HostSDLQuitSubsystems(uint32_t Subsystems) {
  if (GStarted && Subsystems) SDL_QuitSubSystem(Subsystems);
}

int HostSDLAddEventHandler(FSDLEventHandler Handler) {
  GHandlers.push_back(FHandler{GNextId, std::move(Handler)});
  return GNextId++;
}

void HostSDLRemoveEventHandler(int Id) {
  std::erase_if(GHandlers, [Id](const FHandler& H) { return H.Id == Id; });
}

void HostSDLPumpEvents() {
  if (!GStarted) return;
  SDL_Event Event;
  while (SDL_PollEvent(&Event)) {
    // A handler may add or remove handlers; walk a copy.
    const std::vector<FHandler> Handlers = GHandlers;
    for (const FHandler& H : Handlers) H.Handle(Event);
  }
}
