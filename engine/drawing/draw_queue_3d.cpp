// The depth-sorted 3D batch: every draw's quad is computed at once; opaque draws go straight
// through the z-buffer, the rest are queued as copies of the draw state, sorted farthest first by a
// stable bottom-up merge sort of the linked list, and drawn when the batch ends.
#include "engine/drawing/draw_state.h"
#include "engine/media/image.h"
#include "engine/runtime/windx.h"
#include "platform/d3d/d3d.h"

// Opens a batch that End3D must close, because draws queued in between reach the target only
// there. In flags3D, bit 0x1 means the z-buffer takes part and bit 0x2 that a queue is sorted at
// the end. queueMode runs 1 while collecting, 2 while End3D draws the queue, and 0 outside a
// batch.
void WinDX::Begin3D() {
    flags3D = zBufferAttached ? 0x3 : 0x2;
    queueMode = 1;
    if ((flags3D & 0x1) && device3D != nullptr) {
        device3D->SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE);
        device3D->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
    }
}

// Returns false when the quad has nothing to show, so SubmitDraw drops the draw. True does not
// mean queued: outside a batch and for opaque draws the quad is only computed, and the caller
// draws at once.
bool WinDX::QueueDraw(ImageQ* source, bool opaque) {
    DrawState& s = *drawState;
    if (queueMode == 0 || queueMode == 1) {
        s.source = source;
        if (!ComputeDrawQuad(s.screenX, s.screenY, s.screenZ)) {
            return false;
        }
        // The sum orders quads as their mean depth would, without the division: corner depths 2,
        // 2, 4, 4 give 12.
        s.sortKey = s.screenZ[0] + s.screenZ[1] + s.screenZ[2] + s.screenZ[3];
    }
    if (queueMode == 1 && !opaque) {
        // The copy is taken after the quad is computed, so it keeps its corners and depths when
        // the current state is reset for the next draw. Source and target are copied as pointers,
        // so the images must outlive the batch.
        DrawState* copy = new DrawState(s);
        ++queueCount;
        copy->next = nullptr;
        copy->prev = queueTail;
        if (queueTail != nullptr) {
            queueTail->next = copy;
        } else {
            queueHead = copy;
        }
        queueTail = copy;
    }
    return true;
}

// Merges two adjacent runs by relinking nodes, without allocating. A null after means the first
// run starts the list, so queueHead is set instead of a next pointer. Only next is maintained;
// prev is not updated. The returned node is the last of the merged run.
DrawState* WinDX::MergeDrawQueue(DrawState* after, DrawState* first, int firstCount, DrawState* second,
                                 int secondCount) {
    DrawState* follower = second;
    // The node beyond both runs has to be found before any link changes, or the rest of the list
    // would be lost.
    for (int i = 0; i < secondCount && follower != nullptr; ++i) {
        follower = follower->next;
    }
    DrawState* last = after;
    auto link = [&](DrawState* node) {
        if (last == nullptr) {
            queueHead = node;
        } else {
            last->next = node;
        }
        last = node;
    };
    while (firstCount > 0 || secondCount > 0) {
        // Equal keys take the first run's node: the sort keeps the submission order.
        if (firstCount > 0 && (secondCount == 0 || first->sortKey >= second->sortKey)) {
            DrawState* node = first;
            first = first->next;
            --firstCount;
            link(node);
        } else {
            DrawState* node = second;
            second = second->next;
            --secondCount;
            link(node);
        }
    }
    if (last != nullptr) {
        last->next = follower;
    }
    return last;
}

namespace {

// With five nodes, width 1 merges nodes 0-1 and 2-3 and leaves the fifth alone, width 2 merges the
// two pairs, and width 4 merges those four with the fifth. queueCount must match the list length,
// since the walk to the second run has no null test.
void SortQueue(WinDX& engine) {
    const int count = engine.queueCount;
    for (int width = 1; width < count; width *= 2) {
        DrawState* after = nullptr;
        DrawState* run = engine.queueHead;
        for (int start = 0; start + width < count; start += 2 * width) {
            DrawState* second = run;
            for (int i = 0; i < width; ++i) {
                second = second->next;
            }
            const int secondCount = std::min(width, count - start - width);
            after = engine.MergeDrawQueue(after, run, width, second, secondCount);
            run = after->next;
        }
    }
    DrawState* last = engine.queueHead;
    while (last != nullptr && last->next != nullptr) {
        last = last->next;
    }
    engine.queueTail = last;
}

bool NeedsDepthPass(const WinDX& engine, const DrawState& node) {
    return IsImage(node.source) && (node.source->options & IMGOPT_ALPHA) && (node.flags & DRAW_DEPTHWRITE) &&
           (node.flags & DRAW_NORMAL) && (engine.flags3D & 0x1) && node.target == VIEWPORT;
}

void SetDepthPassStates(WinDX& engine, DWORD on) {
    if (engine.device3D != nullptr) {
        engine.device3D->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, on);
        engine.device3D->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, on);
    }
}

}  // namespace

void WinDX::End3D() {
    if (queueMode != 1) {
        return;  // no batch open
    }
    // Queued draws are still tested against the depths of the opaque ones, but no longer write
    // their own.
    if ((flags3D & 0x1) && device3D != nullptr) {
        device3D->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    }
    if (flags3D & 0x2) {
        SortQueue(*this);
        queueMode = 2;
        DrawState* saved = drawState;
        DrawState* node = queueHead;
        while (node != nullptr) {
            drawState = node;
            if (NeedsDepthPass(*this, *node)) {
                // Without the keep flag, a depth pass skipped for invisible colours would reset
                // this node, and the second submission would then draw it with default colours.
                const bool added = !(node->flags & DRAW_KEEPSTATE);
                SetDepthPassStates(*this, TRUE);
                node->flags |= DRAW_KEEPSTATE;
                SubmitDraw(node->source);
                SetDepthPassStates(*this, FALSE);
                if (added) {
                    node->flags &= ~DRAW_KEEPSTATE;
                }
            }
            SubmitDraw(node->source);
            // The link is read before the node is deleted.
            DrawState* successor = node->next;
            if (queueHead == node)
                queueHead = nullptr;
            if (queueTail == node)
                queueTail = nullptr;
            delete node;
            --queueCount;
            node = successor;
        }
        queueHead = queueTail = nullptr;
        drawState = saved;
        drawState->next = nullptr;
        queueMode = 0;
    }
    if (flags3D & 0x1) {
        if (device3D != nullptr) {
            device3D->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
            // Depth 1.0 is the far end, so the next batch starts with nothing in front.
            device3D->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        }
    }
    flags3D = 0;
}
