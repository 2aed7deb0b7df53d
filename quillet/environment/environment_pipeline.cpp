// The preprocessor and the indentation processor on a thread of their own, ahead of the parser.

#include "quillet/environment/environment_pipeline.hpp"

#include <oneapi/tbb/task_group.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "support/command_thread.hpp"

namespace quillet {

StagingContext::StagingContext(const error::Context& load) {
  context_.set_config(load.config());
  context_.file_list() = load.file_list();
  files_ = load.file_list().size();
}

void StagingContext::take(std::vector<Staged>& out) {
  const error::FileList& files = context_.file_list();
  for (; files_ < files.size(); ++files_) {
    // Ids count from 1: the n-th path registered has id n.
    out.emplace_back(*files.get(static_cast<error::FileId>(files_ + 1)));
  }
  for (; errors_ < context_.errors().size(); ++errors_) out.emplace_back(context_.errors()[errors_]);
  if (context_.io_time() != io_time_) {
    out.emplace_back(context_.io_time() - io_time_);
    io_time_ = context_.io_time();
  }
}

void StagingContext::replay(error::Context& load, Staged&& staged) {
  if (auto* path = std::get_if<std::filesystem::path>(&staged)) {
    load.file_list().register_file(*path);
  } else if (auto* e = std::get_if<error::DMError>(&staged)) {
    load.register_error(std::move(*e));
  } else {
    load.add_io_time(std::get<std::chrono::steady_clock::duration>(staged));
  }
}

namespace {

// Tokens with what was registered before each: an entry (i, s) of `staged` was registered before
// the token at index i, and i is the batch's size for what came after its last token.
struct Batch {
  std::vector<lexer::LocatedToken> tokens;
  std::vector<std::pair<std::size_t, StagingContext::Staged>> staged;
  bool last = false;
};

class PipelinedSource final : public lexer::TokenSource {
 public:
  PipelinedSource(error::Context& load, std::unique_ptr<StagingContext> staging,
                  std::unique_ptr<lexer::TokenSource> inner, std::shared_ptr<std::atomic<bool>> stopped,
                  tbb::task_group& releases)
      : load_(&load),
        stopped_(std::move(stopped)),
        releases_(&releases),
        staging_(std::move(staging)),
        inner_(std::move(inner)) {}

  ~PipelinedSource() override {
    stopped_->store(true);
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    // The producer ends with the batch it is filling; joined before the stages it reads go.
    thread_.reset();
    // Freeing the stages (the macro table of every define, the histories, the staged files) takes
    // a while: a task of the load's frees them while the load goes on, and the load waits for it
    // before it returns. The stages go before the staging context they register on.
    struct Stages {
      std::unique_ptr<StagingContext> staging;
      std::unique_ptr<lexer::TokenSource> inner;
    };
    releases_->run([stages = std::make_shared<Stages>(Stages{std::move(staging_), std::move(inner_)})] {});
  }

  PipelinedSource(const PipelinedSource&) = delete;
  PipelinedSource& operator=(const PipelinedSource&) = delete;

  std::optional<lexer::LocatedToken> next() override { return next_via_into(); }

  bool next_into(lexer::LocatedToken& out) override {
    // The producer starts with the first read, not before: until the reader waits for it, it
    // would only run ahead.
    if (!started_) {
      started_ = true;
      auto thread = support::BackgroundThread::start(support::COMMAND_STACK_SIZE, [this] { produce(); });
      if (thread) thread_ = std::move(*thread);
    }
    if (!thread_) return next_here(out);
    for (;;) {
      if (next_staged_ < current_.staged.size() && current_.staged[next_staged_].first <= next_) replay();
      if (next_ < current_.tokens.size()) {
        out = std::move(current_.tokens[next_++]);
        return true;
      }
      if (current_.last) return false;
      take_batch();
      next_ = 0;
      next_staged_ = 0;
    }
  }

 private:
  // Registers on the load's context what was registered before the next token.
  void replay() {
    for (; next_staged_ < current_.staged.size() && current_.staged[next_staged_].first <= next_; ++next_staged_)
      StagingContext::replay(*load_, std::move(current_.staged[next_staged_].second));
  }

  // The stream read on this thread, when no other could be started.
  bool next_here(lexer::LocatedToken& out) {
    const bool more = inner_->next_into(out);
    if (staging_->changed()) {
      scratch_.clear();
      staging_->take(scratch_);
      for (StagingContext::Staged& s : scratch_) StagingContext::replay(*load_, std::move(s));
    }
    return more;
  }

  // Replaces the batch read with the next one; the storage of the one read goes back to the
  // producer, so that batches are not allocated (and freed on the other thread) anew each time.
  void take_batch() {
    current_.tokens.clear();
    current_.staged.clear();
    std::unique_lock lock(mutex_);
    spare_.push_back(std::move(current_));
    if (ready_.empty()) {
      // The producer hands over what it has at once while the reader waits, so that a reader
      // that stops early (a fatal parse error) has the producer run ahead by little.
      starving_.store(true);
      changed_.wait(lock, [this] { return !ready_.empty(); });
      starving_.store(false);
    }
    current_ = std::move(ready_.front());
    ready_.pop_front();
    changed_.notify_all();
  }

  // The producer's loop: the stages' tokens into batches, until the stream or the reader ends.
  void produce() {
    Batch batch;
    batch.tokens.reserve(PIPELINE_BATCH_TOKENS);
    std::vector<StagingContext::Staged> staged;
    std::size_t hand_over_at = 1;
    for (;;) {
      // The stages write the token straight into the batch: moving each token in from a slot of
      // its own would cost a copy of every token. The batch never holds more than it reserved.
      const bool more = inner_->next_into(batch.tokens.emplace_back());
      if (!more) batch.tokens.pop_back();
      if (staging_->changed()) {
        staged.clear();
        staging_->take(staged);
        // Registered before the token just read, or after the last one.
        const std::size_t at = batch.tokens.size() - (more ? 1 : 0);
        for (StagingContext::Staged& s : staged) batch.staged.emplace_back(at, std::move(s));
      }
      if (more && batch.tokens.size() < PIPELINE_BATCH_TOKENS) {
        if (batch.tokens.size() < hand_over_at || !starving_.load(std::memory_order_relaxed)) continue;
        // The reader waits: it gets what there is, in batches that double each time, so that
        // waiting costs a few hand-overs rather than one a token.
        hand_over_at = std::min(hand_over_at * 2, PIPELINE_BATCH_TOKENS);
      }
      batch.last = !more;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stop_ || ready_.size() < PIPELINE_MAX_BATCHES; });
        if (stop_) return;
        ready_.push_back(std::move(batch));
      }
      changed_.notify_all();
      if (!more) return;
      batch = spare_batch();
    }
  }

  // An empty batch, on the storage of one the reader is done with when there is one.
  Batch spare_batch() {
    Batch batch;
    {
      std::lock_guard lock(mutex_);
      if (!spare_.empty()) {
        batch = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    batch.last = false;
    batch.tokens.reserve(PIPELINE_BATCH_TOKENS);
    return batch;
  }

  error::Context* load_;
  // Set when the reader is done; outlives the stages, which may watch it.
  std::shared_ptr<std::atomic<bool>> stopped_;
  // Frees the stages once the stream is dropped; waited for by the load.
  tbb::task_group* releases_;
  std::unique_ptr<StagingContext> staging_;
  std::unique_ptr<lexer::TokenSource> inner_;
  // The reader's batch and how far it has read it.
  Batch current_;
  std::size_t next_ = 0;
  std::size_t next_staged_ = 0;
  std::vector<StagingContext::Staged> scratch_;
  bool started_ = false;
  // The batches between the threads.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Batch> ready_;
  // Emptied batches, kept for their storage.
  std::vector<Batch> spare_;
  bool stop_ = false;
  // True while the reader waits for a batch.
  std::atomic<bool> starving_{false};
  // Last: started once everything it reads is in place, joined before anything goes.
  std::unique_ptr<support::BackgroundThread> thread_;
};

}  // namespace

std::unique_ptr<lexer::TokenSource> pipelined(error::Context& load, std::unique_ptr<StagingContext> staging,
                                              std::unique_ptr<lexer::TokenSource> inner,
                                              std::shared_ptr<std::atomic<bool>> stopped, tbb::task_group& releases) {
  return std::make_unique<PipelinedSource>(load, std::move(staging), std::move(inner), std::move(stopped), releases);
}

}  // namespace quillet
