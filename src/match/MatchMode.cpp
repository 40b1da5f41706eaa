/*
 * Holds the one factory in a function-local static, built on first use, so SetFactory works even
 * during static initialization.
 */
#include "match/MatchMode.h"

namespace pavonex::match {

namespace {

MatchMode::Factory &factory()
{
    static MatchMode::Factory made;
    return made;
}

} // namespace

void MatchMode::SetFactory(Factory made)
{
    factory() = std::move(made);
}

MatchMode *MatchMode::Make(PlayChessScene &scene)
{
    return factory() ? factory()(scene) : nullptr;
}

} // namespace pavonex::match
