#include "Session.h"

Session::Session() : console_(std::make_unique<Console>()) {}

Session::~Session() = default;
