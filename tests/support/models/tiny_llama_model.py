#!/usr/bin/python3
"""Writes a tiny language model (GGUF, llama architecture) whose every chat answer is one known sentence.

Usage: tiny_llama_model.py GGUF_PY_FOLDER OUTPUT SENTENCE [SIZE]

Written with the GGUF writer of the language-model server's own source tree. The vocabulary is a
sentencepiece one of byte tokens plus one token per word of the sentence; attention adds nothing, so each
step sees only its current token, and one feed-forward unit per token points the output at the next: the
line break that ends the chat template's assistant header -> the words -> end of sequence, and any other
token -> end of sequence. SIZE pads the file with zeros (sparse) to that many bytes: the server
reads tensors at their recorded offsets, so what follows them does not matter.
"""
import os
import sys

import numpy as np

if len(sys.argv) not in (4, 5):
    sys.exit(__doc__)
sys.path.insert(0, sys.argv[1])
import gguf  # noqa: E402

output = sys.argv[2]
words = sys.argv[3].split(" ")
size = int(sys.argv[4]) if len(sys.argv) == 5 else 0
N_EMBD = 64
N_FF = 128
N_CTX = 8192

# Sentencepiece marks a blank before a word with U+2581.
pieces = [words[0]] + ["\u2581" + word for word in words[1:]]
if len(set(pieces)) != len(pieces) or len(pieces) + 3 > min(N_EMBD, N_FF):
    sys.exit("the sentence needs distinct words, and not too many")
tokens = [b"<unk>", b"<s>", b"</s>"] + [f"<0x{byte:02X}>".encode() for byte in range(256)] + [
    piece.encode() for piece in pieces]
types = [gguf.TokenType.UNKNOWN, gguf.TokenType.CONTROL, gguf.TokenType.CONTROL] + [gguf.TokenType.BYTE] * 256 + [
    gguf.TokenType.NORMAL] * len(pieces)
EOS = 2
NEWLINE = 3 + 0x0A
WORDS = list(range(3 + 256, len(tokens)))
CHATML = ("{% for message in messages %}{{'<|im_start|>' + message['role'] + '\\n' + message['content'] + '<|im_end|>' + "
          "'\\n'}}{% endfor %}{% if add_generation_prompt %}{{ '<|im_start|>assistant\\n' }}{% endif %}")

writer = gguf.GGUFWriter(output, "llama")
writer.add_context_length(N_CTX)
writer.add_embedding_length(N_EMBD)
writer.add_block_count(1)
writer.add_feed_forward_length(N_FF)
writer.add_head_count(1)
writer.add_head_count_kv(1)
writer.add_layer_norm_rms_eps(1e-5)
writer.add_rope_dimension_count(N_EMBD)
writer.add_file_type(gguf.LlamaFileType.ALL_F32)
writer.add_tokenizer_model("llama")
writer.add_token_list(tokens)
writer.add_token_scores([0.0] * len(tokens))
writer.add_token_types(types)
writer.add_bos_token_id(1)
writer.add_eos_token_id(EOS)
writer.add_unk_token_id(0)
writer.add_add_bos_token(False)
writer.add_chat_template(CHATML)

# Directions: 0 every token without a place of its own, then the chain's tokens.
chain = [NEWLINE] + WORDS + [EOS]
slot = {token: index + 1 for index, token in enumerate(chain)}
embedding = np.zeros((len(tokens), N_EMBD), dtype=np.float32)
embedding[:, 0] = 1.0
for token, index in slot.items():
    embedding[token, 0] = 0.0
    embedding[token, index] = 1.0
head = np.zeros((len(tokens), N_EMBD), dtype=np.float32)
for token, index in slot.items():
    head[token, index] = 4.0
# After the RMS norm a one-hot direction reads sqrt(N_EMBD); a unit's gate and up both read it, so it
# fires (silu(8) * 8) only for its own token.
gate = np.zeros((N_FF, N_EMBD), dtype=np.float32)
up = np.zeros((N_FF, N_EMBD), dtype=np.float32)
down = np.zeros((N_EMBD, N_FF), dtype=np.float32)
fired = np.sqrt(N_EMBD) ** 2
steps = [(0, slot[EOS])] + [(slot[token], slot[following]) for token, following in zip(chain, chain[1:])]
for unit, (source, target) in enumerate(steps):
    gate[unit, source] = 1.0
    up[unit, source] = 1.0
    down[target, unit] = 10.0 / fired
writer.add_tensor("token_embd.weight", embedding)
writer.add_tensor("output_norm.weight", np.ones(N_EMBD, dtype=np.float32))
writer.add_tensor("output.weight", head)
writer.add_tensor("blk.0.attn_norm.weight", np.ones(N_EMBD, dtype=np.float32))
for name in ("attn_q", "attn_k", "attn_v", "attn_output"):
    writer.add_tensor(f"blk.0.{name}.weight", np.zeros((N_EMBD, N_EMBD), dtype=np.float32))
writer.add_tensor("blk.0.ffn_norm.weight", np.ones(N_EMBD, dtype=np.float32))
writer.add_tensor("blk.0.ffn_gate.weight", gate)
writer.add_tensor("blk.0.ffn_up.weight", up)
writer.add_tensor("blk.0.ffn_down.weight", down)
writer.write_header_to_file()
writer.write_kv_data_to_file()
writer.write_tensors_to_file()
writer.close()
if size:
    if os.path.getsize(output) > size:
        sys.exit("the model is larger than the size asked for")
    os.truncate(output, size)
