// The identity text a UPS of our make answers to the smart command "y".
#pragma once

// Eight printable characters, none of them one of the smart protocol's alert
// characters (| ! $ % + ? = * # &), which are stripped from every reply
// before it is checked, and no line end, which cuts it.
inline constexpr char kUpsIdentityText[] = "PLRN-UPS";
