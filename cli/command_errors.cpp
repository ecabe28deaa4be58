#include "cli/command_errors.h"

#include <iostream>

#include "cli/input_error.h"
#include "emulator/host.h"

namespace cli {

int reportingErrors(const std::function<int()>& command) {
    try {
        return command();
    } catch (const InputError& e) {
        std::cerr << e.what() << "\n";  // already names the file and the place
        return 2;
    } catch (const emulator::ModuleError& e) {
        std::cerr << "knotwisp: " << e.what() << "\n";
        return 2;
    } catch (const RenderFailure& e) {
        std::cerr << e.what() << "\n";
        return 1;
    } catch (const emulator::HostError& e) {
        std::cerr << "knotwisp: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace cli
