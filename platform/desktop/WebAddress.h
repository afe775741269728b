#pragma once

#include <string>
#include <string_view>

// Addresses that come from outside (a web service's answer) and are handed to the desktop.

// True only for an absolute "http" or "https" address with a host: no local files, no other
// schemes, nothing relative.
bool IsOpenableWebAddress(std::string_view address);

// The address with the query item customer=<id> added (percent-encoded, joined with "&" when the
// address already has a query); the address unchanged when the id is empty.
std::string WithCustomerParameter(std::string_view address, std::string_view customerId);
