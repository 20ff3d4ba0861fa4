/* Statement forms a Firebird 2.5 server takes: lists of ALTER TABLE actions,
   triggers that name their table after the events, MERGE in the script and
   in routines, ALTER EXTERNAL FUNCTION, and OLD. / NEW. in the RETURNING of
   UPDATE, UPDATE OR INSERT and MERGE inside procedures and blocks. Written
   for the Renoval tests. */

create table item (
    id integer not null,
    name varchar(40),
    price numeric(15, 2),
    obsolete_a integer,
    obsolete_b integer
);

create table item_log (
    id integer not null,
    item_id integer,
    old_price numeric(15, 2),
    new_price numeric(15, 2),
    note varchar(60)
);

create table price_list (
    item_id integer not null,
    price numeric(15, 2)
);

create generator g_log;

-- Several actions in one statement, mixed.
alter table item add qty integer default 0 not null, add unit varchar(5) default 'pcs';
alter table item drop obsolete_a, drop obsolete_b;
alter table item alter column name type varchar(60), add constraint pk_item primary key (id),
    add constraint ck_item_qty check (qty >= 0), alter price type numeric(18, 4);
alter table item_log add constraint pk_item_log primary key (id),
    add constraint fk_item_log foreign key (item_id) references item (id) on delete cascade;
alter table price_list add constraint pk_price_list primary key (item_id), add valid_from date;

set term ^ ;

-- The table after the events (and after the position).
create trigger item_log_bi active before insert position 5 on item_log as
begin
  if (new.id is null) then new.id = gen_id(g_log, 1);
end^

create trigger item_au after update on item as
begin
  if (old.price is distinct from new.price) then
    insert into item_log (item_id, old_price, new_price, note)
    values (new.id, old.price, new.price, 'trigger');
end^

-- OLD. and NEW. in RETURNING of a procedure's UPDATE, UPDATE OR INSERT and MERGE.
create procedure set_price (a_id integer, a_price numeric(18, 4))
returns (was numeric(18, 4), now_is numeric(18, 4)) as
begin
  update item set price = :a_price where id = :a_id
    returning old.price, new.price into :was, :now_is;
  insert into item_log (item_id, old_price, new_price, note)
  values (:a_id, :was, :now_is, 'set_price');
end^

create procedure put_item (a_id integer, a_name varchar(60))
returns (old_name varchar(60), new_name varchar(60)) as
begin
  update or insert into item (id, name) values (:a_id, :a_name) matching (id)
    returning old.name, new.name into :old_name, :new_name;
end^

create procedure apply_price_list
returns (item_id integer, old_price numeric(18, 4), new_price numeric(18, 4)) as
begin
  for select item_id from price_list into :item_id do
  begin
    merge into item i
      using (select item_id, price from price_list where item_id = :item_id) p
      on i.id = p.item_id
      when matched then update set price = p.price
      when not matched then insert (id, name, price) values (p.item_id, 'new', p.price);
    suspend;
  end
end^

set term ; ^

insert into item (id, name, price) values (1, 'bolt', 1.5);
insert into item (id, name, price) values (2, 'nut', 0.25);
insert into price_list (item_id, price) values (1, 1.75);
insert into price_list (item_id, price) values (3, 9.5);
commit;

-- MERGE as a statement of the script.
merge into item i using price_list p on i.id = p.item_id
  when matched then update set price = p.price * 2
  when not matched then insert (id, name, price) values (p.item_id, 'listed', p.price);
merge into price_list p using (select id, price from item where id = 2) s on p.item_id = s.id
  when not matched then insert (item_id, price) values (s.id, s.price);
commit;

execute procedure set_price 2, 0.3;
execute procedure put_item 4, 'washer';
execute procedure put_item 4, 'washer m8';

set term ^ ;

-- The same in a block.
execute block returns (was numeric(18, 4), now_is numeric(18, 4)) as
begin
  update item set price = price + 1 where id = 1
    returning old.price, new.price into :was, :now_is;
  insert into item_log (item_id, old_price, new_price, note)
  values (1, :was, :now_is, 'block');
end^

set term ; ^
commit;

-- An external function whose entry point and module change.
declare external function f_abs double precision returns double precision by value
  entry_point 'IB_UDF_abs' module_name 'ib_udf';
alter external function f_abs entry_point 'IB_UDF_fabs';
alter external function f_abs module_name 'ib_udf2';
