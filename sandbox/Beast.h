// Boost.Beast and Boost.Asio with OpenSSL, as the sandbox's server and client
// use them. Internal to the sandbox.
#pragma once

// Boost 1.74's asio/awaitable.hpp uses std::exchange without including it.
#include <utility>

// GCC 12 sees a null thread record in Asio's scheduler where the reactor's
// completions inline it (compensating_work_started), which only runs inside
// io_context::run(), where the record is always there.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#pragma GCC diagnostic pop

namespace sandbox {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

}  // namespace sandbox
