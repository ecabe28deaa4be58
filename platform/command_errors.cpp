#include "platform/command_errors.h"

#include <iostream>
#include <new>

#include "platform/input_error.h"
#include "emulator/host.h"

namespace platform {

Failure failureOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ReportedFailure& e) {
        return {e.status(), e.what()};
    } catch (const InputError& e) {
        return {exitBadInput, e.what()};  // already names the file and the place
    } catch (const emulator::ModuleError& e) {
        return {exitBadInput, std::string("knotwisp: ") + e.what()};
    } catch (const RenderFailure& e) {
        return {exitFailed, e.what()};
    } catch (const emulator::HostError& e) {
        return {exitFailed, std::string("knotwisp: ") + e.what()};
    } catch (const std::bad_alloc&) {
        return {exitFailed, "knotwisp: memory ran out"};
    } catch (const std::exception& e) {
        return {exitFailed, std::string("knotwisp: ") + e.what()};
    } catch (...) {
        return {exitFailed, "knotwisp: an unknown error"};
    }
}

int reportingErrors(const std::function<int()>& command) {
    try {
        return command();
    } catch (...) {
        const Failure failure = failureOf(std::current_exception());
        std::cerr << failure.message << "\n";
        return failure.status;
    }
}

}  // namespace platform
