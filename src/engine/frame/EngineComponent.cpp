/*
 * Keeps links between components symmetric: each side lists the other, so whichever is destroyed
 * first can remove itself from the survivor's list and then notify it.
 */
#include "engine/frame/EngineComponent.h"

#include <algorithm>

namespace engine {

namespace {

void Unlink(std::vector<TEngineComponent*>& list, TEngineComponent* c) {
    list.erase(std::remove(list.begin(), list.end(), c), list.end());
}

} // namespace

TEngineComponent::~TEngineComponent() {
    // The list is moved out first, so a Notification handler that calls RemoveFreeNotification
    // cannot disturb the loop.
    const std::vector<TEngineComponent*> linked = std::move(FFreeNotifies);
    FFreeNotifies.clear();
    for (TEngineComponent* other : linked) {
        Unlink(other->FFreeNotifies, this);
        other->Notification(this);
    }
}

void TEngineComponent::FreeNotification(TEngineComponent* Other) {
    if (!Other || Other == this) return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), Other) != FFreeNotifies.end()) return;
    FFreeNotifies.push_back(Other);
    Other->FFreeNotifies.push_back(this);
}

void TEngineComponent::RemoveFreeNotification(TEngineComponent* Other) {
    if (!Other) return;
    Unlink(FFreeNotifies, Other);
    Unlink(Other->FFreeNotifies, this);
}

} // namespace engine
