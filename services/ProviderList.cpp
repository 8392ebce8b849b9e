/*
 * Splits a provider list into the network to try now and the list left for fallback.
 */
#include "services/ProviderList.h"

namespace providers {

std::string FirstKeyword(std::string_view list) {
  // Without a comma, find returns npos and substr takes the whole text.
  return std::string(list.substr(0, list.find(',')));
}

std::string Remainder(std::string_view list) {
  const std::string first = FirstKeyword(list);
  std::string rest(list);
  // An empty keyword occurs everywhere and removes nothing.
  if (!first.empty())
    for (size_t at = rest.find(first); at != std::string::npos; at = rest.find(first, at))
      rest.erase(at, first.size());
  // "AdMob,Unity,None" has become ",Unity,None" here and ends as "Unity,None".
  if (!rest.empty() && rest.front() == ',') rest.erase(0, 1);
  return rest;
}

}  // namespace providers
