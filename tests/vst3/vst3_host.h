// A small VST 3 host for the tests: the module (vst3/host/vst3_module.h), and the host's side of
// the interfaces: a memory stream, parameter changes with their
// points, a component handler that records what it is sent, a plug frame with a run loop whose
// timers the test runs. Threads: [ui] throughout, process calls on the same thread.
#pragma once

#include <travesty/audio_processor.h>
#include <travesty/base.h>
#include <travesty/bstream.h>
#include <travesty/component.h>
#include <travesty/edit_controller.h>
#include <travesty/factory.h>
#include <travesty/unit.h>
#include <travesty/view.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vst3/host/vst3_module.h"

namespace vst3_host {

// One block through a processor: 32-bit samples in real time over the given channels (a null
// in or out: no bus), with the host's changes and the list for the reported ones (null: none).
inline v3_result processBlock(v3_audio_processor **processor, float **in, int32_t inChannels,
                              float **out, int32_t outChannels, int32_t frames,
                              v3_param_changes **changes = nullptr,
                              v3_param_changes **reported = nullptr)
{
    v3_audio_bus_buffers input{};
    input.num_channels = inChannels;
    input.channel_buffers_32 = in;
    v3_audio_bus_buffers output{};
    output.num_channels = outChannels;
    output.channel_buffers_32 = out;
    v3_process_data d{};
    d.process_mode = V3_REALTIME;
    d.symbolic_sample_size = V3_SAMPLE_32;
    d.nframes = frames;
    d.num_input_buses = in ? 1 : 0;
    d.num_output_buses = out ? 1 : 0;
    d.inputs = in ? &input : nullptr;
    d.outputs = out ? &output : nullptr;
    d.input_params = changes;
    d.output_params = reported;
    return v3_cpp_obj(processor)->process(processor, &d);
}

// ---- Host objects: a table pointer first, then the object's own fields ----

template <typename T> T *objectOf(void *self)
{
    // The plug-in hands back the address of a slot. This skips the slot's first pointer, the
    // table, and reads the owner stored right after it, so it holds only while `table` and `owner`
    // stay the first two fields, in that order.
    return *reinterpret_cast<T **>(static_cast<char *>(self) + sizeof(void *));
}

// A slot: the table the plug-in calls through, and the object it belongs to.
template <typename T> struct slot {
    // Must stay the first field: the plug-in treats the slot's address as a pointer to a table
    // pointer and reads the functions through it.
    const void *table;
    T *owner;
};

// The query entry of objects that have one interface. It refuses whatever is asked, the base
// interface included, and clears `obj` so that the caller is not left with a stale pointer.
inline v3_result V3_API noInterface(void *, const v3_tuid, void **obj)
{
    *obj = nullptr;
    return V3_NO_INTERFACE;
}
// Used for both ref and unref. Nothing is counted, so the plug-in's releases never destroy the
// object: its lifetime is that of the test's variable.
inline uint32_t V3_API staticRef(void *)
{
    return 1;
}

// A stream over a byte vector; reads hand out at most `chunk` bytes at a time. A stream that
// lies reports the counts of `reports` in turn (moving no more than it may) while it has any.
struct memory_stream {
    std::vector<uint8_t> bytes;
    size_t at = 0;
    size_t chunk = SIZE_MAX;
    std::vector<int32_t> reports;

    // The count to report for a call that moved `moved` bytes, and how many it moves.
    int32_t report(size_t &moved)
    {
        if (reports.empty())
            return static_cast<int32_t>(moved);
        const int32_t r = reports.front();
        reports.erase(reports.begin());
        moved = std::min(moved, r < 0 ? size_t{0} : static_cast<size_t>(r));
        return r;
    }

    struct table : v3_funknown {
        v3_bstream stream;
    };
    static v3_result V3_API read(void *s, void *buffer, int32_t n, int32_t *got)
    {
        auto *self = objectOf<memory_stream>(s);
        size_t take = n < 0 ? 0 : static_cast<size_t>(n);
        take = std::min(take, std::min(self->chunk, self->bytes.size() - self->at));
        const int32_t reported = self->report(take);
        if (take) // an empty stream has no data to point at
            std::memcpy(buffer, self->bytes.data() + self->at, take);
        self->at += take;
        if (got)
            *got = reported;
        return V3_OK;
    }
    static v3_result V3_API write(void *s, void *buffer, int32_t n, int32_t *written)
    {
        auto *self = objectOf<memory_stream>(s);
        const auto *p = static_cast<const uint8_t *>(buffer);
        size_t take = n < 0 ? 0 : static_cast<size_t>(n);
        const int32_t reported = self->report(take);
        self->bytes.insert(self->bytes.end(), p, p + take);
        if (written)
            *written = reported;
        return V3_OK;
    }
    static v3_result V3_API seek(void *s, int64_t pos, int32_t mode, int64_t *result)
    {
        auto *self = objectOf<memory_stream>(s);
        const int64_t base = mode == V3_SEEK_CUR   ? static_cast<int64_t>(self->at)
                             : mode == V3_SEEK_END ? static_cast<int64_t>(self->bytes.size())
                                                   : 0;
        const int64_t to = base + pos;
        if (to < 0 || to > static_cast<int64_t>(self->bytes.size()))
            return V3_INVALID_ARG;
        self->at = static_cast<size_t>(to);
        if (result)
            *result = to;
        return V3_OK;
    }
    static v3_result V3_API tell(void *s, int64_t *pos)
    {
        *pos = static_cast<int64_t>(objectOf<memory_stream>(s)->at);
        return V3_OK;
    }
    static constexpr table kTable = {{noInterface, staticRef, staticRef},
                                     {read, write, seek, tell}};
    slot<memory_stream> self{&kTable, this};
    v3_bstream **host() { return reinterpret_cast<v3_bstream **>(&self); }
};

// One block's parameter changes: per parameter a queue of (offset, value) points.
struct param_changes {
    struct queue {
        v3_param_id id;
        std::vector<std::pair<int32_t, double>> points;
        // The owner is the address of this very queue, so a copied or moved queue still names the
        // old one until `add` below sets it again.
        slot<queue> self{&kQueueTable, this};

        struct table : v3_funknown {
            v3_param_value_queue queue;
        };
        static v3_param_id V3_API id_(void *s) { return objectOf<queue>(s)->id; }
        static int32_t V3_API count(void *s)
        {
            return static_cast<int32_t>(objectOf<queue>(s)->points.size());
        }
        static v3_result V3_API point(void *s, int32_t i, int32_t *offset, double *value)
        {
            auto *q = objectOf<queue>(s);
            if (i < 0 || i >= static_cast<int32_t>(q->points.size()))
                return V3_INVALID_ARG;
            *offset = q->points[static_cast<size_t>(i)].first;
            *value = q->points[static_cast<size_t>(i)].second;
            return V3_OK;
        }
        static v3_result V3_API add(void *s, int32_t offset, double value, int32_t *index)
        {
            auto *q = objectOf<queue>(s);
            q->points.emplace_back(offset, value);
            if (index)
                *index = static_cast<int32_t>(q->points.size()) - 1;
            return V3_OK;
        }
        static constexpr table kQueueTable = {{noInterface, staticRef, staticRef},
                                              {id_, count, point, add}};
    };
    std::vector<queue> queues;

    // Points stay in the order of the calls and are not sorted, so a test adds them by rising
    // offset. A parameter seen before gets another point in its queue rather than a second queue.
    void add(v3_param_id id, int32_t offset, double value)
    {
        for (queue &q : queues)
            if (q.id == id) {
                q.points.emplace_back(offset, value);
                return;
            }
        queues.push_back(queue{id, {{offset, value}}});
        // The vector may have moved its elements: every slot points at its own queue again.
        for (queue &q : queues)
            q.self.owner = &q;
    }

    struct table : v3_funknown {
        v3_param_changes changes;
    };
    static int32_t V3_API count(void *s)
    {
        return static_cast<int32_t>(objectOf<param_changes>(s)->queues.size());
    }
    static v3_param_value_queue **V3_API data(void *s, int32_t i)
    {
        auto *c = objectOf<param_changes>(s);
        if (i < 0 || i >= static_cast<int32_t>(c->queues.size()))
            return nullptr;
        return reinterpret_cast<v3_param_value_queue **>(&c->queues[static_cast<size_t>(i)].self);
    }
    // As a host's output list: a queue per parameter, made on the first point of it (room for
    // every parameter is made beforehand, so no queue moves while the plug-in holds it).
    static v3_param_value_queue **V3_API addData(void *s, v3_param_id *id, int32_t *index)
    {
        auto *c = objectOf<param_changes>(s);
        if (!id || c->queues.size() == c->queues.capacity())
            return nullptr;
        c->queues.push_back(queue{*id, {}});
        c->queues.back().self.owner = &c->queues.back();
        if (index)
            *index = static_cast<int32_t>(c->queues.size()) - 1;
        return reinterpret_cast<v3_param_value_queue **>(&c->queues.back().self);
    }
    static constexpr table kTable = {{noInterface, staticRef, staticRef}, {count, data, addData}};
    slot<param_changes> self{&kTable, this};
    param_changes() { queues.reserve(64); }
    param_changes(const param_changes &) = delete;
    param_changes &operator=(const param_changes &) = delete;
    v3_param_changes **host() { return reinterpret_cast<v3_param_changes **>(&self); }
};

// What the plug-in sent the host's component handler, in order: "begin 1", "perform 1 0.5",
// "end 1", "restart 4".
struct component_handler {
    std::vector<std::string> calls;
    // The values of the perform calls, in order. They are kept as numbers beside the texts in
    // `calls`, so a test can compare them without parsing.
    std::vector<double> performed;

    struct table : v3_funknown {
        v3_component_handler handler;
    };
    // Both accepted interfaces are this one slot, so the pointer goes back as it came. No
    // reference is added, since this object counts none.
    static v3_result V3_API query(void *s, const v3_tuid iid, void **obj)
    {
        if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_component_handler_iid)) {
            *obj = s;
            return V3_OK;
        }
        *obj = nullptr;
        return V3_NO_INTERFACE;
    }
    static v3_result V3_API begin(void *s, v3_param_id id)
    {
        objectOf<component_handler>(s)->calls.push_back("begin " + std::to_string(id));
        return V3_OK;
    }
    static v3_result V3_API perform(void *s, v3_param_id id, double value)
    {
        auto *h = objectOf<component_handler>(s);
        h->calls.push_back("perform " + std::to_string(id));
        h->performed.push_back(value);
        return V3_OK;
    }
    static v3_result V3_API end(void *s, v3_param_id id)
    {
        objectOf<component_handler>(s)->calls.push_back("end " + std::to_string(id));
        return V3_OK;
    }
    static v3_result V3_API restart(void *s, int32_t flags)
    {
        objectOf<component_handler>(s)->calls.push_back("restart " + std::to_string(flags));
        return V3_OK;
    }
    static constexpr table kTable = {{query, staticRef, staticRef}, {begin, perform, end, restart}};
    slot<component_handler> self{&kTable, this};
    v3_component_handler **host() { return reinterpret_cast<v3_component_handler **>(&self); }
};

// The plug frame of an editor's view, with the run loop (Linux) a view finds through it: its
// timers and file descriptor handlers are kept, and run when the test calls runTimers.
struct plug_frame {
    struct timer {
        v3_timer_handler **handler;
        uint64_t ms;
    };
    std::vector<timer> timers;
    std::vector<std::pair<v3_event_handler **, int>> handlers;
    int resizes = 0;
    v3_view_rect lastResize{}; // the rect of the last resize_view
    int references = 0;        // held by the plug-in

    struct frame_table : v3_funknown {
        v3_plugin_frame frame;
    };
    struct loop_table : v3_funknown {
        v3_run_loop loop;
    };
    static v3_result V3_API query(void *s, const v3_tuid iid, void **obj)
    {
        auto *f = objectOf<plug_frame>(s);
        if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_frame_iid))
            *obj = &f->frameSlot;
        else if (v3_tuid_match(iid, v3_run_loop_iid) && f->offersRunLoop)
            *obj = &f->loopSlot;
        else {
            *obj = nullptr;
            return V3_NO_INTERFACE;
        }
        ++f->references;
        return V3_OK;
    }
    static uint32_t V3_API ref(void *s)
    {
        return static_cast<uint32_t>(++objectOf<plug_frame>(s)->references);
    }
    static uint32_t V3_API unref(void *s)
    {
        return static_cast<uint32_t>(--objectOf<plug_frame>(s)->references);
    }
    static v3_result V3_API resize(void *s, v3_plugin_view **, v3_view_rect *rect)
    {
        ++objectOf<plug_frame>(s)->resizes;
        if (rect)
            objectOf<plug_frame>(s)->lastResize = *rect;
        return V3_OK;
    }
    static v3_result V3_API addHandler(void *s, v3_event_handler **h, int fd)
    {
        objectOf<plug_frame>(s)->handlers.emplace_back(h, fd);
        return V3_OK;
    }
    static v3_result V3_API removeHandler(void *s, v3_event_handler **h)
    {
        auto &list = objectOf<plug_frame>(s)->handlers;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].first == h) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                return V3_OK;
            }
        return V3_INVALID_ARG;
    }
    static v3_result V3_API addTimer(void *s, v3_timer_handler **h, uint64_t ms)
    {
        auto *f = objectOf<plug_frame>(s);
        f->timers.push_back({h, ms});
        if (f->keepsHandlers)
            v3_cpp_obj_ref(h);
        return V3_OK;
    }
    static v3_result V3_API removeTimer(void *s, v3_timer_handler **h)
    {
        auto *f = objectOf<plug_frame>(s);
        auto &list = f->timers;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].handler == h) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                if (f->keepsHandlers)
                    v3_cpp_obj_unref(h);
                return V3_OK;
            }
        return V3_INVALID_ARG;
    }
    static constexpr frame_table kFrame = {{query, ref, unref}, {resize}};
    static constexpr loop_table kLoop = {{query, ref, unref},
                                         {addHandler, removeHandler, addTimer, removeTimer}};
    slot<plug_frame> frameSlot{&kFrame, this};
    slot<plug_frame> loopSlot{&kLoop, this};
    bool offersRunLoop = true;
    // A run loop that holds a reference to each timer handler while it is registered, as the
    // interface allows.
    bool keepsHandlers = false;

    plug_frame() = default;
    // A copy's two slots would still name the original frame as their owner.
    plug_frame(const plug_frame &) = delete;
    plug_frame &operator=(const plug_frame &) = delete;
    v3_plugin_frame **host() { return reinterpret_cast<v3_plugin_frame **>(&frameSlot); }

    // Each registered timer once, as a run loop's turn runs them.
    void runTimers()
    {
        // A copy, because a handler may add or remove timers from inside on_timer and so change
        // the list during the loop. A timer added that way first runs at the next call.
        const std::vector<timer> now = timers;
        for (const timer &t : now)
            v3_cpp_obj(t.handler)->on_timer(t.handler);
    }
};

} // namespace vst3_host
