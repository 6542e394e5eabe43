#include "Controllers.h"

#include <cstring>

#include "Input.h"
#include "KeypadKeys.h"
#include "Picture.h"
#include "Pointer.h"
#include "Screen.h"
#include "Session.h"
#include "Settings.h"

namespace {

// How many frames a key typed on the virtual keyboard stays down: programs
// scan a keypad one row a frame, so it must outlast a whole scan.
constexpr int TYPED_KEY_FRAMES = 12;
// Paddle positions a frame for each step of the d-pad speed.
constexpr int PADDLE_STEPS_PER_SPEED = 2;
constexpr int PADDLE_MAX = 255;
constexpr int PLAYER_OFFSET = J2_RIGHT - J1_RIGHT;

bool takes_pointer(Controller device) {
  switch (device) {
    case Controller::Paddles:
    case Controller::TrakBall:
    case Controller::StMouse:
    case Controller::AmigaMouse:
    case Controller::LightGun: return true;
    default: return false;
  }
}

bool follows_motion(Controller device) {
  return device == Controller::TrakBall || device == Controller::StMouse || device == Controller::AmigaMouse;
}

int active_port() { return session().settings.active_joystick ? 1 : 0; }

// The port the pointer drives, or -1.
int pointer_port() {
  const Ports& ports = session().console().ports;
  const int first = active_port();
  if (takes_pointer(ports.device(first))) return first;
  if (takes_pointer(ports.device(1 - first))) return 1 - first;
  return -1;
}

PointerMode mode_for_play() {
  const int port = pointer_port();
  if (port < 0) return PointerMode::Free;
  const Controller device = session().console().ports.device(port);
  if (follows_motion(device)) return PointerMode::Captured;
  return device == Controller::LightGun ? PointerMode::Aim : PointerMode::Free;
}

// A port's d-pad as +1, 0 or -1 along an axis, from the frame's console input.
int dpad_axis(const MachineInput& frame, int port, int plus, int minus) {
  const int offset = port * PLAYER_OFFSET;
  return (frame[plus + offset] ? 1 : 0) - (frame[minus + offset] ? 1 : 0);
}

int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// The d-pad turns a paddle, a driving controller (which the console already
// turns one step a frame with it) and steers a trak-ball or mouse.
void steer_with_dpad(const MachineInput& frame, int port, Controller device, PortInput& input) {
  const int speed = clamp(session().settings.dpad_speed, 1, 8);
  const int x = dpad_axis(frame, port, J1_RIGHT, J1_LEFT);
  const int y = dpad_axis(frame, port, J1_DOWN, J1_UP);
  if (device == Controller::Paddles) {
    input.paddle[0] = uint8_t(clamp(input.paddle[0] - x * speed * PADDLE_STEPS_PER_SPEED, 0, PADDLE_MAX));
  } else if (device == Controller::Driving) {
    input.motion_x = int16_t(input.motion_x + x * (speed - 1));
  } else if (follows_motion(device)) {
    input.motion_x = int16_t(input.motion_x + x * speed);
    input.motion_y = int16_t(input.motion_y + y * speed);
  }
}

int screen_width() {
  SDL_Surface* screen = screen_surface();
  return screen && screen->w > 1 ? screen->w : SCREEN_WIDTH;
}

void aim_gun(const PointerReading& pointer, PortInput& input) {
  const int row = picture_row_on_screen(pointer.y);
  if (pointer.x < 0 || pointer.x >= PICTURE_COLUMNS || row < 0) return;  // off the picture
  input.gun_x = int16_t(pointer.x);
  input.gun_y = int16_t(row);
}

void apply_pointer(const PointerReading& pointer, int port, Controller device, PortInput& input,
                   MachineInput& frame) {
  if (device == Controller::Paddles && pointer.moved) {
    const int x = clamp(pointer.x, 0, screen_width() - 1);
    input.paddle[0] = uint8_t(PADDLE_MAX - x * PADDLE_MAX / (screen_width() - 1));
  } else if (follows_motion(device)) {
    input.motion_x = int16_t(input.motion_x + pointer.dx);
    input.motion_y = int16_t(input.motion_y + pointer.dy);
  } else if (device == Controller::LightGun) {
    aim_gun(pointer, input);
    input.gun_trigger = pointer.left;
  }
  const int offset = port * PLAYER_OFFSET;
  if (pointer.left) frame[J1_FIRE1 + offset] = 1;
  if (pointer.right) frame[J1_FIRE2 + offset] = 1;
}

// The virtual keyboard's key, for the frames it stays down.
uint16_t typed_keys(int port) {
  TypedKeypadKey& typed = session().typed_key;
  if (typed.port != port || typed.frames_left <= 0) return 0;
  --typed.frames_left;
  return typed.bit;
}

// The shoulder buttons, the handheld's L and R, are the SNES pad's.
bool has_shoulder_buttons(Controller device) { return device == Controller::Snes; }
uint16_t shoulder_buttons() {
  const PlayInputState& input = session().input;
  return uint16_t((input.shift_l ? PAD_L : 0) | (input.shift_r ? PAD_R : 0));
}

int keypad_port() {
  const Ports& ports = session().console().ports;
  const int first = active_port();
  if (ports.device(first) == Controller::Keypad) return first;
  if (ports.device(1 - first) == Controller::Keypad) return 1 - first;
  return -1;
}

// The window's pointer and the shoulder buttons go with the devices in use.
void follow_devices() {
  pointer_set_mode(mode_for_play());
  input_set_shoulder_layers(!has_shoulder_buttons(session().console().ports.device(active_port())));
}

uint8_t choice_of(int32_t setting) {
  return setting >= 0 && setting < CONTROLLER_COUNT ? uint8_t(setting) : Ports::AUTO;
}

}  // namespace

void controllers_start() {
  pointer_forget();
  follow_devices();
}

void controllers_stop() { pointer_set_mode(PointerMode::Free); }

void controllers_frame(MachineInput& frame) {
  Ports& ports = session().console().ports;
  const PointerReading pointer = pointer_take();
  const int driven = pointer_port();
  for (int port = 0; port < 2; ++port) {
    const Controller device = ports.device(port);
    // The paddles keep their positions from frame to frame (and from a save
    // state); everything else is what the player does in this frame.
    PortInput input;
    std::memcpy(input.paddle, ports.state.port[port].input.paddle, sizeof input.paddle);
    input.keypad = uint16_t(keypad_keys_held(port) | typed_keys(port));
    if (port == active_port()) input.pad_buttons = shoulder_buttons();
    steer_with_dpad(frame, port, device, input);
    if (port == driven) apply_pointer(pointer, port, device, input, frame);
    ports.setInput(port, input);
  }
  follow_devices();
}

bool controllers_type(int typed) {
  const char* key = typed > 0 && typed < 128 ? std::strchr(KEYPAD_KEY_NAMES, typed) : nullptr;
  const int port = keypad_port();
  if (!key || port < 0) return false;
  session().typed_key = {port, uint16_t(1u << (key - KEYPAD_KEY_NAMES)), TYPED_KEY_FRAMES};
  return true;
}

void controllers_apply_settings() {
  Console& console = session().console();
  const uint8_t wanted[2] = {choice_of(session().settings.port1_device),
                             choice_of(session().settings.port2_device)};
  if (wanted[0] == console.ports.override(0) && wanted[1] == console.ports.override(1)) return;
  console.ports.setOverride(0, wanted[0]);
  console.ports.setOverride(1, wanted[1]);
  console.ports.applyChoice(console.cartridge.info);
}

std::string controllers_summary(int port) {
  return "Port " + std::to_string(port + 1) + ": " +
         CONTROLLER_NAMES[int(session().console().ports.device(port))];
}

void controllers_reset() {
  session().typed_key = TypedKeypadKey{};
  pointer_reset();
  Ports& ports = session().console().ports;
  ports.setOverride(0, Ports::AUTO);
  ports.setOverride(1, Ports::AUTO);
}
