#include "masters/board_network.h"

#include "canopen/can/socket_can_transport.h"
#include "canopen/can/tracing_transport.h"
#include "canopen/protocol/cob_ids.h"
#include "canopen/protocol/communication_objects.h"
#include "masters/sim_master.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace zephrel::masters {

namespace {

constexpr std::uint16_t kTransmitPdosLooked = 4;

// A delivered PDO that a node's own PDO overtook is delivered again, at most this often.
constexpr int kDeliveryAttempts = 8;
constexpr auto kDeliveryWait = std::chrono::seconds(2);

}  // namespace

std::unique_ptr<BoardNetwork> BoardNetwork::create(std::uint8_t board,
                                                   const NetworkSettings& settings,
                                                   canopen::master::EventSink& events,
                                                   std::shared_ptr<canopen::can::FrameTrace> trace,
                                                   std::uint16_t& result)
{
    std::unique_ptr<BoardNetwork> network(new BoardNetwork());
    std::unique_ptr<canopen::can::CanTransport> master_side;
    if (settings.is_virtual()) {
        network->bus_ = std::make_unique<canopen::can::VirtualCanBus>(settings.bit_rate);
        master_side = network->bus_->attach();
        network->injector_ = network->bus_->attach();
    } else {
        auto opened = canopen::can::SocketCanTransport::open(settings.interface);
        if (opened.result != canopen::can::TransportResult::Ok) {
            result = SIM_ERR_NO_INTERFACE;
            return nullptr;
        }
        master_side = std::move(opened.transport);
    }
    if (trace != nullptr) {
        const std::string name =
            settings.is_virtual() ? "vbus" + std::to_string(board) : settings.interface;
        master_side =
            std::make_unique<canopen::can::TracingTransport>(std::move(master_side), std::move(trace), name);
    }
    canopen::master::EngineSettings engine_settings;
    engine_settings.sdo_timeout = std::chrono::milliseconds(settings.sdo_timeout_ms);
    engine_settings.timers = settings.timers;
    network->engine_ = std::make_unique<canopen::master::MasterEngine>(std::move(master_side),
                                                                       events, engine_settings);
    SyncGroupLog& log = network->sync_group_log_;
    network->engine_->set_sync_group_listener(
        [&log](std::uint16_t cob_id, const SyncGroupLog::Record& record) {
            log.add(cob_id, record);
        });
    network->engine_->set_sync_group_manual(settings.sync_group_manual);
    if (settings.timers) {
        network->ticker_.start();
    }
    result = SIM_OK;
    return network;
}

BoardNetwork::~BoardNetwork()
{
    ticker_.stop();
    std::lock_guard<std::mutex> lock(nodes_mutex_);
    for (auto& [node_id, node] : nodes_) {
        ticker_.remove(node->slave());
    }
    nodes_.clear();
    engine_.reset();
    injector_.reset();
}

canopen::SlaveNode* BoardNetwork::existing_node(std::uint8_t node_id)
{
    std::lock_guard<std::mutex> lock(nodes_mutex_);
    const auto found = nodes_.find(node_id);
    return found != nodes_.end() ? &found->second->slave() : nullptr;
}

sim::cia402::Cia402Drive* BoardNetwork::drive(std::uint8_t node_id)
{
    std::lock_guard<std::mutex> lock(nodes_mutex_);
    const auto found = nodes_.find(node_id);
    return found != nodes_.end() ? found->second->drive() : nullptr;
}

canopen::SlaveNode* BoardNetwork::node(std::uint8_t node_id, std::uint16_t kind)
{
    if (bus_ == nullptr || node_id == 0 || node_id > 127) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(nodes_mutex_);
    auto& entry = nodes_[node_id];
    if (entry == nullptr) {
        entry = sim::SimulatedNode::create(bus_->attach(), node_id, kind);
        if (entry == nullptr) {
            nodes_.erase(node_id);
            return nullptr;
        }
        entry->slave().power_on(canopen::SlaveTicker::now());
        ticker_.add(entry->slave());
    }
    return &entry->slave();
}

bool BoardNetwork::power_cycle(std::uint8_t node_id)
{
    canopen::SlaveNode* slave = existing_node(node_id);
    if (slave == nullptr) {
        return false;
    }
    slave->power_off();
    slave->power_on(canopen::SlaveTicker::now());
    return true;
}

void BoardNetwork::settle()
{
    if (bus_ != nullptr) {
        bus_->wait_until_idle();
    }
}

void BoardNetwork::map_into_node(canopen::SlaveNode& node, std::uint16_t cob_id,
                                 const std::vector<std::uint8_t>& data)
{
    node.edit([&](canopen::ObjectDictionary& dictionary) {
        for (std::uint16_t pdo = 0; pdo < kTransmitPdosLooked; ++pdo) {
            const auto configured = dictionary.get_number(
                static_cast<std::uint16_t>(canopen::kTransmitPdoCommunicationBase + pdo), 1);
            if (!configured || (*configured & canopen::kCobIdInvalid) != 0 ||
                (*configured & canopen::kCobIdMask) != cob_id) {
                continue;
            }
            const auto mapping = static_cast<std::uint16_t>(canopen::kTransmitPdoMappingBase + pdo);
            const auto count = dictionary.get_number(mapping, 0).value_or(0);
            std::size_t at = 0;
            for (std::uint8_t entry = 1; entry <= count; ++entry) {
                const auto mapped = dictionary.get_number(mapping, entry).value_or(0);
                const std::size_t size = (mapped & 0xFF) / 8;
                if (size == 0 || at + size > data.size()) {
                    break;
                }
                dictionary.set(static_cast<std::uint16_t>(mapped >> 16),
                               static_cast<std::uint8_t>(mapped >> 8),
                               canopen::Bytes(data.begin() + static_cast<long>(at),
                                              data.begin() + static_cast<long>(at + size)));
                at += size;
            }
        }
    });
}

void BoardNetwork::deliver_pdo(std::uint16_t cob_id, const std::vector<std::uint8_t>& data)
{
    if (injector_ == nullptr) {
        return;
    }
    const std::uint8_t owner = static_cast<std::uint8_t>(cob_id & 0x7F);
    if (canopen::SlaveNode* node = existing_node(owner)) {
        map_into_node(*node, cob_id, data);
    }
    canopen::can::CanFrame frame;
    frame.id = cob_id;
    frame.length = static_cast<std::uint8_t>(std::min<std::size_t>(data.size(), 8));
    std::copy(data.begin(), data.begin() + frame.length, frame.data.begin());
    // Waits for the master to take this frame rather than for a quiet bus, which nodes that
    // send PDOs cyclically may never leave.
    for (int attempt = 0; attempt < kDeliveryAttempts; ++attempt) {
        const std::uint64_t before = engine_->transmit_pdo(cob_id).received;
        if (injector_->send(frame) != canopen::can::TransportResult::Ok) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        const auto deadline = std::chrono::steady_clock::now() + kDeliveryWait;
        auto stored = engine_->transmit_pdo(cob_id);
        while (stored.received == before && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            stored = engine_->transmit_pdo(cob_id);
        }
        if (stored.length == frame.length &&
            std::equal(frame.data.begin(), frame.data.begin() + frame.length,
                       stored.data.begin())) {
            return;
        }
    }
}

std::optional<canopen::can::BusStatistics> BoardNetwork::bus_statistics() const
{
    if (bus_ == nullptr) {
        return std::nullopt;
    }
    return bus_->statistics();
}

}  // namespace zephrel::masters
