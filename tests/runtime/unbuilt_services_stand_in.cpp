// The record the DirectX half's recording stand-ins write their calls into.
#include "unbuilt_services_stand_in.h"

#include <algorithm>

namespace unbuilt {

Record record;

int Count(const std::string& call) {
    return static_cast<int>(std::count(record.calls.begin(), record.calls.end(), call));
}

}  // namespace unbuilt
